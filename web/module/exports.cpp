// The design library's entry points for JavaScript (web/site/rrc_module.js):
// plain C functions over one session, exported from the WebAssembly module.
//
// The page writes the four values as text into the input buffers, calls
// rrc_design (the taps and the figures), then rrc_complete where it wants
// the three files, the times or the response, and reads the results
// through pointers into this module's memory. The results stay until the
// next call of rrc_design.
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "app/version.h"
#include "design/choices.h"
#include "design/design.h"
#include "design/design_values.h"
#include "design/export/export.h"
#include "design/export/quantise.h"
#include "design/export/quantise_options.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "design/files.h"
#include "design/shortest_decimal.h"

#define RRC_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

enum Text {
    list_text, subfilters_text, response_text, figures_json_text, figures_text_text, message_text,
    export_text, export_note_text, text_count
};
enum Status { designed = 0, refused = 1, out_of_memory = 2, no_design = 3, no_files = 4 };
// The four values, then the three choices (an empty text: not given, the
// default).
enum Field { fs_field, m_field, l_field, alpha_field, window_field, shape_field, normalise_field, field_count };

// The export's options as text, as rrc export takes them: --format,
// --layout, --bits (empty: full precision), --frac (empty: the largest that
// fits), --rounding, --overflow, --name.
enum ExportOption { format_option, layout_option, bits_option, frac_option, rounding_option, overflow_option,
                    name_option, export_option_count };

struct Session {
    std::string input[field_count];
    std::string export_input[export_option_count];
    std::unique_ptr<design::Design> design;
    design::Values values;  // the design's values as read, for the export's stamp
    bool named = false;     // a choice was given: the stamp names the choices
    design::FileBytes file[3];  // list, subfilters, response; empty where the files are refused
    std::string files_refusal;  // why the design has no files, if it has none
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

// Reads and checks the four values and the choices as `rrc figures` does,
// designs the taps alone and computes the figures from them, as rrc figures
// does: no response grid. 0: designed; 1: a value is refused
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
    bool done = s->design && design::compute_design_taps(values, choices, *s->design) == design::Status::ok;
    design::Figures figures;
    done = done && design::compute_figures(*s->design, figures) == design::Status::ok;
    if (!done) {
        s->design.reset();
        return out_of_memory;
    }
    s->text[figures_json_text] = design::figures_json(figures, named ? &choices : nullptr);
    s->text[figures_text_text] = design::figures_text(figures, named ? &choices : nullptr);
    s->values = values;
    s->named = named;
    return designed;
}

RRC_EXPORT(rrc_refused_field) int rrc_refused_field() { return session ? session->refused_field : 0; }

namespace {
// The last design made whole (its times, polyphase rows and response grid)
// and its three files written; done once per design.
Status complete(Session& s) {
    design::Design& d = *s.design;
    if (d.whole) return designed;
    bool done = design::complete_design(d) == design::Status::ok;
    const auto refusal = design::files_refusal(d.parameters.M, d.parameters.L);
    s.files_refusal = refusal ? refusal->message() : std::string();
    for (int k = 0; done && k < 3; ++k) {
        if (refusal) textio::release_record_buffer(s.file[k].buffer);
        else done = design::file_bytes(d, files[k], s.file[k]) == design::Status::ok;
    }
    if (!done) {
        s.design.reset();
        return out_of_memory;
    }
    return designed;
}
}  // namespace

// The last design's times, response grid and three files, for the plots and
// the downloads. 0: done; 2: out of memory (the design is lost); 3: no
// design; 4: done, but the three files cannot hold this design (text 5 says
// why, as rrc design refuses it) and are empty.
RRC_EXPORT(rrc_complete) int rrc_complete() {
    if (session == nullptr || !session->design) return no_design;
    if (const int status = complete(*session); status != designed) return status;
    if (session->files_refusal.empty()) return designed;
    session->text[message_text] = session->files_refusal;
    return no_files;
}

namespace {
// Text `which` (the numbering of enum Text): a file of the last design
// (empty until rrc_complete), the figures, or the last refusal's message.
std::string_view text(int which) {
    if (session == nullptr || which < 0 || which >= text_count) return {};
    if (which <= response_text) {
        return session->design && session->design->whole ? session->file[which].view() : std::string_view{};
    }
    return session->text[which];
}
}  // namespace

RRC_EXPORT(rrc_text) const char* rrc_text(int which) { return text(which).data(); }
RRC_EXPORT(rrc_text_length) int rrc_text_length(int which) { return static_cast<int>(text(which).size()); }

// The design of the last call that designed; its times and response only
// after rrc_complete (before, their counts are 0 and their pointers null).
namespace {
const design::Design* last() { return session ? session->design.get() : nullptr; }
const design::Design* whole() { return last() && last()->whole ? last() : nullptr; }
}  // namespace

RRC_EXPORT(rrc_fs) float rrc_fs() { return last() ? last()->parameters.FS : 0.0f; }
RRC_EXPORT(rrc_m) int rrc_m() { return last() ? last()->parameters.M : 0; }
RRC_EXPORT(rrc_l) int rrc_l() { return last() ? last()->parameters.L : 0; }
RRC_EXPORT(rrc_alpha) float rrc_alpha() { return last() ? last()->parameters.ALPHA : 0.0f; }
RRC_EXPORT(rrc_tap_count) int rrc_tap_count() { return last() ? last()->tap_count() : 0; }
RRC_EXPORT(rrc_taps) const double* rrc_taps() { return last() ? last()->taps().data() : nullptr; }
RRC_EXPORT(rrc_times) const double* rrc_times() { return whole() ? whole()->times().data() : nullptr; }
RRC_EXPORT(rrc_point_count) int rrc_point_count() { return whole() ? whole()->point_count : 0; }
RRC_EXPORT(rrc_frequencies) const float* rrc_frequencies() { return whole() ? whole()->frequency.data() : nullptr; }
RRC_EXPORT(rrc_levels) const double* rrc_levels() { return whole() ? whole()->level.data() : nullptr; }

// The buffer for the text of export option `which` (enum ExportOption), of
// `length` bytes; null when there is no memory.
RRC_EXPORT(rrc_export_input) char* rrc_export_input(int which, int length) {
    Session* s = the_session();
    if (s == nullptr || which < 0 || which >= export_option_count || length < 0) return nullptr;
    s->export_input[which].resize(static_cast<std::size_t>(length));
    return s->export_input[which].data();
}

namespace {

namespace ex = design::exports;

// The options read as rrc export reads them, with its messages; none when
// they are accepted. The page offers only names from its lists, so an
// unknown name is a fault of the page, said as such.
std::optional<std::string> read_export_options(const Session& s, ex::Format* format, ex::Layout* layout,
                                               std::optional<ex::QuantiseRequest>* request) {
    const std::string* in = s.export_input;
    const auto named_format = ex::format_from_name(in[format_option]);
    if (!named_format) return "--format: no such format '" + in[format_option] + "'";
    const auto named_layout = ex::layout_from_name(in[layout_option]);
    if (!named_layout) return "--layout: no such layout '" + in[layout_option] + "'";
    *format = *named_format;
    *layout = *named_layout;
    // The page's rounding and overflow controls always hold a choice; they
    // count only with a word length, as rrc's options do.
    const bool bits = !in[bits_option].empty();
    return ex::read_quantise_options({in[bits_option], in[frac_option], bits ? in[rounding_option] : "",
                                      bits ? in[overflow_option] : ""},
                                     request);
}

}  // namespace

// The last design's taps in one export format, byte for byte what
// `rrc export` writes for the same values and options (text 6); text 7 is
// what rrc export says after writing them (the taps clamped), if anything.
// 0: written; 1: refused (text 5 says why: an option, the combination, the
// name, or a tap that overflows); 2: out of memory; 3: no design.
RRC_EXPORT(rrc_export) int rrc_export() {
    Session* s = session;
    if (s == nullptr || !s->design) return 3;
    // The export reads the times as well as the taps.
    if (complete(*s) != designed) return out_of_memory;
    s->text[export_text].clear();
    s->text[export_note_text].clear();
    s->text[message_text].clear();
    ex::Format format = ex::Format::csv;
    ex::Layout layout = ex::Layout::direct;
    std::optional<ex::QuantiseRequest> request;
    if (auto refusal = read_export_options(*s, &format, &layout, &request)) {
        s->text[message_text] = *refusal;
        return refused;
    }
    if (auto refusal = ex::combination_refusal(format, layout, request.has_value())) {
        s->text[message_text] = "--format: " + *refusal;
        return refused;
    }
    const std::string& name = s->export_input[name_option];
    if (auto refusal = ex::name_refusal(name, format)) {
        s->text[message_text] = "--name: " + *refusal;
        return refused;
    }
    const design::Design& d = *s->design;
    std::optional<ex::Quantised> quantised;
    if (request) {
        ex::QuantiseOutcome outcome = ex::quantise(d.taps(), *request);
        if (!outcome.quantised) {
            s->text[message_text] = ex::overflow_line(outcome.overflow, d.parameters.N, request->bits) +
                                     " (--overflow saturate clamps it)";
            return refused;
        }
        quantised = std::move(outcome.quantised);
    }
    ex::ExportRequest out;
    out.design = s->values;
    out.taps = d.taps();
    out.t = d.times();
    out.quantised = quantised ? &*quantised : nullptr;
    out.choices = s->named ? &d.choices : nullptr;
    out.format = format;
    out.layout = layout;
    out.name = name;
    out.generator = "rrc " RRCDESIGN_VERSION;
    s->text[export_text] = ex::write_export(out);
    if (quantised && quantised->overflow == ex::Overflow::saturate) {
        s->text[export_note_text] = std::to_string(quantised->clamped) + (quantised->clamped == 1 ? " tap" : " taps") +
                                    " clamped to the " + std::to_string(quantised->bits) + "-bit range";
    }
    return designed;
}
