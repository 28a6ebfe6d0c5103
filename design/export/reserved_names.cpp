// The names an identifier from --name may not take in the languages whose
// files carry it: each language's reserved words and the names that its
// file, or every program that takes the file in, uses already.
#include <algorithm>
#include <array>
#include <string_view>

#include "design/export/writers.h"

namespace design::exports {

namespace {

// The keywords of C23 and C++23 without a leading underscore (an
// identifier here never has one), and GNU's asm. One list for both: the C
// header is meant for either compiler.
constexpr std::string_view c_words[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char16_t", "char32_t", "char8_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
    "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype", "default", "delete", "do",
    "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend",
    "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
    "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
    "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "typeof",
    "typeof_unqual", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor",
    "xor_eq",
};

// The macros of <stdint.h> whose names follow no pattern of the header.
constexpr std::string_view stdint_macros[] = {
    "PTRDIFF_MAX", "PTRDIFF_MIN", "PTRDIFF_WIDTH", "SIG_ATOMIC_MAX", "SIG_ATOMIC_MIN", "SIG_ATOMIC_WIDTH",
    "SIZE_MAX",    "SIZE_WIDTH",  "WCHAR_MAX",     "WCHAR_MIN",      "WCHAR_WIDTH",    "WINT_MAX",
    "WINT_MIN",    "WINT_WIDTH",
};

// IEEE 1076-2008's reserved words, those of its PSL included.
constexpr std::string_view vhdl_words[] = {
    "abs", "access", "after", "alias", "all", "and", "architecture", "array", "assert", "assume",
    "assume_guarantee", "attribute", "begin", "block", "body", "buffer", "bus", "case", "component",
    "configuration", "constant", "context", "cover", "default", "disconnect", "downto", "else", "elsif", "end",
    "entity", "exit", "fairness", "file", "for", "force", "function", "generate", "generic", "group", "guarded",
    "if", "impure", "in", "inertial", "inout", "is", "label", "library", "linkage", "literal", "loop", "map", "mod",
    "nand", "new", "next", "nor", "not", "null", "of", "on", "open", "or", "others", "out", "package", "parameter",
    "port", "postponed", "procedure", "process", "property", "protected", "pure", "range", "record", "register",
    "reject", "release", "rem", "report", "restrict", "restrict_guarantee", "return", "rol", "ror", "select",
    "sequence", "severity", "shared", "signal", "sla", "sll", "sra", "srl", "strong", "subtype", "then", "to",
    "transport", "type", "unaffected", "units", "until", "use", "variable", "vmode", "vprop", "vunit", "wait",
    "when", "while", "with", "xnor", "xor",
};

// The names the VHDL package refers to without declaring them: the types
// of its constants, and the two libraries every design unit sees.
constexpr std::string_view vhdl_used[] = {"integer", "natural", "std", "work"};

// IEEE 1800-2017's reserved words.
constexpr std::string_view sv_words[] = {
    "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign",
    "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf", "bufif0", "bufif1",
    "byte", "case", "casex", "casez", "cell", "chandle", "checker", "class", "clocking", "cmos", "config", "const",
    "constraint", "context", "continue", "cover", "covergroup", "coverpoint", "cross", "deassign", "default",
    "defparam", "design", "disable", "dist", "do", "edge", "else", "end", "endcase", "endchecker", "endclass",
    "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup", "endinterface", "endmodule",
    "endpackage", "endprimitive", "endprogram", "endproperty", "endsequence", "endspecify", "endtable", "endtask",
    "enum", "event", "eventually", "expect", "export", "extends", "extern", "final", "first_match", "for", "force",
    "foreach", "forever", "fork", "forkjoin", "function", "generate", "genvar", "global", "highz0", "highz1", "if",
    "iff", "ifnone", "ignore_bins", "illegal_bins", "implements", "implies", "import", "incdir", "include",
    "initial", "inout", "input", "inside", "instance", "int", "integer", "interconnect", "interface", "intersect",
    "join", "join_any", "join_none", "large", "let", "liblist", "library", "local", "localparam", "logic",
    "longint", "macromodule", "matches", "medium", "modport", "module", "nand", "negedge", "nettype", "new",
    "nexttime", "nmos", "nor", "noshowcancelled", "not", "notif0", "notif1", "null", "or", "output", "package",
    "packed", "parameter", "pmos", "posedge", "primitive", "priority", "program", "property", "protected", "pull0",
    "pull1", "pulldown", "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc",
    "randcase", "randsequence", "rcmos", "real", "realtime", "ref", "reg", "reject_on", "release", "repeat",
    "restrict", "return", "rnmos", "rpmos", "rtran", "rtranif0", "rtranif1", "s_always", "s_eventually",
    "s_nexttime", "s_until", "s_until_with", "scalared", "sequence", "shortint", "shortreal", "showcancelled",
    "signed", "small", "soft", "solve", "specify", "specparam", "static", "string", "strong", "strong0", "strong1",
    "struct", "super", "supply0", "supply1", "sync_accept_on", "sync_reject_on", "table", "tagged", "task", "this",
    "throughout", "time", "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0", "tri1",
    "triand", "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until",
    "until_with", "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait", "wait_order", "wand",
    "weak", "weak0", "weak1", "while", "wildcard", "wire", "with", "within", "wor", "xnor", "xor",
};

template <std::size_t count>
bool listed(const std::string_view (&words)[count], std::string_view name) {
    return std::find(std::begin(words), std::end(words), name) != std::end(words);
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }
bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// <stdint.h>'s names, and those C reserves for it to add: typedefs that
// begin with int or uint and end with _t, macros that begin with INT or
// UINT and end with _MAX, _MIN, _WIDTH or _C, and the few others.
bool stdint_name(std::string_view name) {
    if ((starts_with(name, "int") || starts_with(name, "uint")) && ends_with(name, "_t")) return true;
    if (starts_with(name, "INT") || starts_with(name, "UINT")) {
        for (std::string_view end : {"_MAX", "_MIN", "_WIDTH", "_C"})
            if (ends_with(name, end)) return true;
    }
    return listed(stdint_macros, name);
}

std::string lower_case(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<std::string> c_refusal(std::string_view name) {
    const std::string quoted(name);
    if (listed(c_words, name)) return quoted + " is a reserved word of C or C++";
    if (stdint_name(name)) return quoted + " is a name of <stdint.h>, which the C header includes";
    if (name == "NULL") return quoted + " is the null pointer constant of C and C++";
    if (name == "main") return quoted + " is the function a C or C++ program starts in";
    if (name == "std") return quoted + " is the namespace of C++'s standard library";
    return std::nullopt;
}

std::optional<std::string> vhdl_refusal(std::string_view name) {
    const std::string lower = lower_case(name);
    const std::string quoted(name);
    if (listed(vhdl_words, lower)) return quoted + " is a reserved word of VHDL, which ignores case";
    if (listed(vhdl_used, lower)) return quoted + " is a name the VHDL package uses, and VHDL ignores case";
    return std::nullopt;
}

std::optional<std::string> sv_refusal(std::string_view name) {
    if (listed(sv_words, name)) return std::string(name) + " is a reserved word of SystemVerilog";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> language_name_refusal(std::string_view name, Format format) {
    switch (format) {
        case Format::c: return c_refusal(name);
        case Format::vhdl: return vhdl_refusal(name);
        case Format::sv: return sv_refusal(name);
        default: return std::nullopt;  // the name appears in no other format
    }
}

}  // namespace design::exports
