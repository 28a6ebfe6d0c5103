// rrc design: the three files of the dialogue program, each written whole
// and renamed into place.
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
    if (auto refusal = subfilter_fields_refusal(static_cast<std::int32_t>(values.M), static_cast<std::int32_t>(values.L)))
        return usage_error(*refusal);
    const NamedFile files[3] = {{"--list", &invocation.list, design::File::list},
                                {"--subfilters", &invocation.subfilters, design::File::subfilters},
                                {"--response", &invocation.response, design::File::response}};
    for (int i = 0; i < 3; ++i) {
        if (files[i].name->empty()) return usage_error(std::string(files[i].option) + ": the file name is empty");
        for (int j = 0; j < i; ++j) {
            if (platform::absolute_path(*files[i].name) == platform::absolute_path(*files[j].name))
                return usage_error(std::string(files[i].option) + ": '" + *files[i].name + "' is also the " +
                                   (files[j].option + 2) + " file");
        }
    }
    const std::unique_ptr<design::Design> computed = design::new_design();
    if (!computed || design::compute_design(values, choices.choices, *computed) != design::Status::ok)
        return out_of_memory("the design");
    design::FileBytes bytes;
    for (const NamedFile& f : files) {
        if (design::file_bytes(*computed, f.file, bytes) != design::Status::ok) return out_of_memory("the design");
        const std::string_view view = bytes.view();
        if (const int code = platform::write_whole_file(*f.name, view.data(), view.size())) {
            report("cannot write " + *f.name + ": " + system_reason(code));
            return exit_failure;
        }
    }
    return exit_success;
}

}  // namespace rrc
