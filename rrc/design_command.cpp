// rrc design: the three files of the dialogue program, written whole beside
// their names and renamed into place together.
#include <memory>
#include <string>

#include "design/design.h"
#include "design/design_values.h"
#include "design/files.h"
#include "platform/platform.h"
#include "rrc/choice_options.h"
#include "rrc/commands.h"
#include "rrc/streams.h"

namespace rrc {

namespace {

// The name points into the invocation, which must outlive the table.
struct NamedFile {
    const char* option;
    const std::string* name;
    design::File file;
};

}  // namespace

int run_design(const Invocation& invocation) {
    design::Values values;
    if (auto refusal = design::read_design_values(invocation.fs, invocation.m, invocation.l, invocation.alpha, &values))
        return usage_error(refusal->message());
    NamedChoices choices;
    if (auto refusal = read_choice_options(invocation, &choices)) return usage_error(*refusal);
    if (auto refusal = design::files_refusal(values.M, values.L)) return usage_error(refusal->message());
    const NamedFile files[3] = {{"--list", &invocation.list, design::File::list},
                                {"--subfilters", &invocation.subfilters, design::File::subfilters},
                                {"--response", &invocation.response, design::File::response}};
    for (int i = 0; i < 3; ++i) {
        if (files[i].name->empty()) return usage_error(std::string(files[i].option) + ": the file name is empty");
        for (int j = 0; j < i; ++j) {
            if (platform::same_output_file(*files[i].name, *files[j].name))
                return usage_error(std::string(files[i].option) + ": '" + *files[i].name + "' is the same file as " +
                                   files[j].option + " '" + *files[j].name + "'");
        }
    }
    const std::unique_ptr<design::Design> computed = design::new_design();
    if (!computed || design::compute_design(values, choices.choices, *computed) != design::Status::ok)
        return out_of_memory("the design");
    // The three files are one set: each is written whole beside its name
    // first, and only then are all three put in place.
    platform::Output outputs[3];
    auto give_up = [&](int status) {
        for (platform::Output& output : outputs) platform::abandon_output(&output);
        return status;
    };
    for (int i = 0; i < 3; ++i) {
        if (const int code = platform::open_output(*files[i].name, &outputs[i])) {
            report("cannot write " + *files[i].name + ": " + system_reason(code));
            return give_up(exit_failure);
        }
    }
    design::FileBytes bytes;
    for (int i = 0; i < 3; ++i) {
        if (design::file_bytes(*computed, files[i].file, bytes) != design::Status::ok)
            return give_up(out_of_memory("the design"));
        const std::string_view view = bytes.view();
        if (const int code = platform::write_output(&outputs[i], view.data(), view.size())) {
            report("cannot write " + *files[i].name + ": " + system_reason(code));
            return give_up(exit_failure);
        }
    }
    const platform::OutputsFailure failure = platform::finish_outputs(outputs, 3);
    if (failure.code == 0) return exit_success;
    std::string line = "cannot write " + *files[failure.index].name + ": " + system_reason(failure.code);
    if (failure.renaming) {
        // The files already renamed hold the new design beside the old rest.
        std::string replaced;
        for (std::size_t j = 0; j < failure.index; ++j) {
            if (outputs[j].route != platform::OutputRoute::whole_file) continue;
            replaced += (replaced.empty() ? "" : " and ") + *files[j].name;
        }
        const bool several = replaced.find(" and ") != std::string::npos;
        if (!replaced.empty()) line += ", after " + replaced + (several ? " were" : " was") + " replaced";
    }
    report(line);
    return exit_failure;
}

}  // namespace rrc
