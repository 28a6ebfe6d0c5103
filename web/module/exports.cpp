// The design library's entry points for JavaScript (web/site/rrc_module.js):
// plain C functions over one session, exported from the WebAssembly module.
//
// The page writes the four values as text into the input buffers, calls
// rrc_design, and then reads the results through pointers into this
// module's memory. The results stay until the next call of rrc_design.
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "design/choices.h"
#include "design/design.h"
#include "design/design_values.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "design/files.h"

#define RRC_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

enum Text { list_text, subfilters_text, response_text, figures_json_text, figures_text_text, message_text, text_count };
enum Status { designed = 0, refused = 1, out_of_memory = 2 };
// The four values, then the three choices (an empty text: not given, the
// default).
enum Field { fs_field, m_field, l_field, alpha_field, window_field, shape_field, normalise_field, field_count };

struct Session {
    std::string input[field_count];
    std::unique_ptr<design::Design> design;
    design::FileBytes file[3];  // list, subfilters, response
    std::string text[text_count];  // the figures and the message
    int refused_field = fs_field;
};

constexpr design::File files[3] = {design::File::list, design::File::subfilters, design::File::response};

Session* session = nullptr;

// The session, made at the first call; null when there is no memory.
Session* the_session() {
    if (session == nullptr) session = new (std::nothrow) Session;
    return session;
}

int refuse(Session& s, Field field, std::string_view message) {
    s.refused_field = field;
    s.text[message_text] = message;
    return refused;
}

}  // namespace

// The buffer for the text of value `field` (0 FS, 1 M, 2 L, 3 ALPHA, 4 the
// window, 5 the shape, 6 the normalisation, as rrc's options name them), of
// `length` bytes; null when there is no memory.
RRC_EXPORT(rrc_input) char* rrc_input(int field, int length) {
    Session* s = the_session();
    if (s == nullptr || field < 0 || field >= field_count || length < 0) return nullptr;
    s->input[field].resize(static_cast<std::size_t>(length));
    return s->input[field].data();
}

// Reads and checks the four values as `rrc design` does, designs, and
// makes the three files and the figures. 0: designed; 1: a value is refused
// (rrc_refused_field names it, text 5 says why); 2: out of memory.
RRC_EXPORT(rrc_design) int rrc_design() {
    Session* s = the_session();
    if (s == nullptr) return out_of_memory;
    for (std::string& text : s->text) text.clear();
    design::Values values;
    if (const auto refusal = design::read_design_values(s->input[fs_field], s->input[m_field], s->input[l_field],
                                                        s->input[alpha_field], &values)) {
        // Named by its option; the product M*L by -l.
        const std::string_view option = refusal->option;
        const Field field = option == "-m" ? m_field : option == "-l" ? l_field : option == "--alpha" ? alpha_field
                                                                                                       : fs_field;
        return refuse(*s, field, refusal->reason);
    }
    // The choices as rrc reads --window, --shape and --normalise.
    using Reader = std::optional<std::string> (*)(std::string_view, design::Choices*);
    constexpr struct {
        Field field;
        Reader read;
    } readers[] = {{window_field, design::read_window},
                   {shape_field, design::read_shape},
                   {normalise_field, design::read_normalise}};
    design::Choices choices;
    bool named = false;
    for (const auto& r : readers) {
        if (s->input[r.field].empty()) continue;
        named = true;
        if (const auto reason = r.read(s->input[r.field], &choices)) return refuse(*s, r.field, *reason);
    }
    if (!s->design) s->design = design::new_design();
    bool done = s->design && design::compute_design(values, choices, *s->design) == design::Status::ok;
    for (int k = 0; done && k < 3; ++k) done = design::file_bytes(*s->design, files[k], s->file[k]) == design::Status::ok;
    design::Figures figures;
    done = done && design::compute_figures(*s->design, figures) == design::Status::ok;
    if (!done) {
        s->design.reset();
        return out_of_memory;
    }
    s->text[figures_json_text] = design::figures_json(figures, named ? &choices : nullptr);
    s->text[figures_text_text] = design::figures_text(figures, named ? &choices : nullptr);
    return designed;
}

RRC_EXPORT(rrc_refused_field) int rrc_refused_field() { return session ? session->refused_field : 0; }

namespace {
// Text `which` (the numbering of enum Text): a file of the last design, the
// figures, or the last refusal's message.
std::string_view text(int which) {
    if (session == nullptr || which < 0 || which >= text_count) return {};
    if (which <= response_text) return session->design ? session->file[which].view() : std::string_view{};
    return session->text[which];
}
}  // namespace

RRC_EXPORT(rrc_text) const char* rrc_text(int which) { return text(which).data(); }
RRC_EXPORT(rrc_text_length) int rrc_text_length(int which) { return static_cast<int>(text(which).size()); }

// The design of the last call that designed.
namespace {
const design::Design* last() { return session ? session->design.get() : nullptr; }
}  // namespace

RRC_EXPORT(rrc_fs) float rrc_fs() { return last() ? last()->parameters.FS : 0.0f; }
RRC_EXPORT(rrc_m) int rrc_m() { return last() ? last()->parameters.M : 0; }
RRC_EXPORT(rrc_l) int rrc_l() { return last() ? last()->parameters.L : 0; }
RRC_EXPORT(rrc_alpha) float rrc_alpha() { return last() ? last()->parameters.ALPHA : 0.0f; }
RRC_EXPORT(rrc_tap_count) int rrc_tap_count() { return last() ? last()->tap_count() : 0; }
RRC_EXPORT(rrc_taps) const double* rrc_taps() { return last() ? last()->taps().data() : nullptr; }
RRC_EXPORT(rrc_times) const double* rrc_times() { return last() ? last()->times().data() : nullptr; }
RRC_EXPORT(rrc_point_count) int rrc_point_count() { return last() ? last()->point_count : 0; }
RRC_EXPORT(rrc_frequencies) const float* rrc_frequencies() { return last() ? last()->frequency.data() : nullptr; }
RRC_EXPORT(rrc_levels) const double* rrc_levels() { return last() ? last()->level.data() : nullptr; }
