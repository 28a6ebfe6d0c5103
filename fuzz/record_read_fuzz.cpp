// Records of the console input unit and the 70-byte text field, on
// arbitrary bytes, by each of the three ways of reading standard input.
//
// Input: three control bytes, then the bytes that standard input holds.
//  - byte 0: bits 0-1 the way of reading (0 or 3 a disk file read in blocks
//    and given back what lies beyond the record, 1 a pipe read one byte at a
//    time, 2 a console: one read takes all that is there, up to the free
//    space of the buffer); bit 2 reads 70-byte text fields through unit -4
//    instead of bare records; bit 3 drops every CR at the end of a record,
//    as a list-directed READ does;
//  - byte 1: the record buffer's starting size (1 to 255 bytes; 0 leaves it
//    to the reader), so that long lines make it double;
//  - byte 2: how the console delivers the input: a writer hands over one to
//    three lines at a time (as typed lines arrive), waiting until the reader
//    has taken each piece, so that the console reads see their ends.
//
// The records must be those of a straightforward model: the LF-separated
// lines with the CR before the LF dropped (every CR at the end with bit 3),
// a last line without LF still a record, a line that is then exactly one
// Ctrl-Z (0x1A) an end of input that is counted as a record. After each
// record a disk file stands right behind it and a pipe holds what follows it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "textio/input.h"
#include "textio/units.h"

namespace {

enum class Way { disk_file, pipe, console };

constexpr std::size_t field_width = 70;

struct ModelRecord {
    std::string_view bytes;
    std::size_t behind;  // offset just past the record in the input
    bool control_z;      // an end-of-input record
};

std::vector<ModelRecord> model_records(std::string_view input, bool strip_all_cr) {
    std::vector<ModelRecord> records;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t lf = input.find('\n', at);
        std::size_t end = lf == std::string_view::npos ? input.size() : lf;
        std::string_view record = input.substr(at, end - at);
        if (!record.empty() && record.back() == '\r') {
            record.remove_suffix(1);
            while (strip_all_cr && !record.empty() && record.back() == '\r') record.remove_suffix(1);
        }
        at = lf == std::string_view::npos ? input.size() : lf + 1;
        records.push_back({record, at, record == "\x1A"});
    }
    return records;
}

// Hands the input to a pipe in pieces of whole lines (the last piece may end
// without LF), each only when the reader has taken everything before it.
class ConsoleWriter {
public:
    ConsoleWriter(std::string_view input, std::uint8_t seed) {
        int fds[2];
        FUZZ_CHECK(::pipe(fds) == 0);
        read_fd_ = fds[0];
        write_fd_ = fds[1];
        unsigned state = seed * 2654435761u + 1;
        std::size_t at = 0;
        while (at < input.size()) {
            state = state * 1103515245u + 12345u;
            int lines = 1 + static_cast<int>((state >> 16) % 3);
            std::size_t end = at;
            for (int k = 0; k < lines && end < input.size(); ++k) {
                std::size_t lf = input.find('\n', end);
                end = lf == std::string_view::npos ? input.size() : lf + 1;
            }
            pieces_.push_back(input.substr(at, end - at));
            at = end;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~ConsoleWriter() {
        stop_.store(true);
        thread_.join();
        ::close(read_fd_);
    }
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;
    int read_fd() const { return read_fd_; }

private:
    void run() {
        for (std::string_view piece : pieces_) {
            for (;;) {
                int waiting = 0;
                if (stop_.load() || (::ioctl(read_fd_, FIONREAD, &waiting) == 0 && waiting == 0)) break;
                std::this_thread::yield();
            }
            if (stop_.load() || !fuzz::write_all(write_fd_, piece)) break;
        }
        ::close(write_fd_);
    }

    int read_fd_ = -1;
    int write_fd_ = -1;
    std::vector<std::string_view> pieces_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void give_starting_buffer(textio::InputState& in, std::uint8_t size) {
    if (size == 0) return;
    std::free(in.buffer);
    in.buffer = static_cast<char*>(std::malloc(size));
    FUZZ_CHECK(in.buffer != nullptr);
    in.capacity = size;
}

// Where the handle stands after a record: checked for a disk file (its
// position) and a pipe (what is left in it).
void check_handle_behind(Way way, int fd, std::string_view input, std::size_t behind, std::size_t record) {
    if (way == Way::disk_file) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        FUZZ_CHECK(position == static_cast<off_t>(behind), "after record %zu the file is at %lld, not %zu", record,
                   static_cast<long long>(position), behind);
    } else if (way == Way::pipe) {
        int waiting = -1;
        FUZZ_CHECK(::ioctl(fd, FIONREAD, &waiting) == 0);
        FUZZ_CHECK(static_cast<std::size_t>(waiting) == input.size() - behind,
                   "after record %zu the pipe holds %d bytes, not %zu", record, waiting, input.size() - behind);
    }
}

std::string printable(std::string_view bytes) {
    std::string text;
    for (char c : bytes.substr(0, 120)) {
        if (c >= 0x20 && c < 0x7F) {
            text += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
            text += escape;
        }
    }
    return text;
}

// Bare records by read_record on a unit record of our own.
void read_bare_records(Way way, int fd, std::string_view input, bool strip_all_cr, std::uint8_t start_size) {
    const std::vector<ModelRecord> expected = model_records(input, strip_all_cr);
    textio::Unit unit;
    unit.number = textio::console_input_unit;
    unit.name = "CONIN$";
    unit.handle = fd;
    unit.handle_kind = way == Way::disk_file ? platform::HandleKind::disk_file
                       : way == Way::pipe    ? platform::HandleKind::pipe
                                             : platform::HandleKind::console;
    unit.in.strip_all_cr = strip_all_cr;
    give_starting_buffer(unit.in, start_size);
    for (std::size_t i = 0; i <= expected.size(); ++i) {
        const int error = textio::read_record(unit);
        if (i == expected.size()) {
            FUZZ_CHECK(error == 24, "after the last record: %d, not 24", error);
            FUZZ_CHECK(unit.in.record_count == static_cast<std::int64_t>(expected.size()));
            FUZZ_CHECK(textio::read_record(unit) == 24, "the end of input is not kept");
            break;
        }
        const ModelRecord& model = expected[i];
        FUZZ_CHECK(unit.in.record_count == static_cast<std::int64_t>(i + 1), "record %zu counted as %lld", i,
                   static_cast<long long>(unit.in.record_count));
        if (model.control_z) {
            FUZZ_CHECK(error == 24, "the Ctrl-Z record %zu gives %d, not 24", i, error);
        } else {
            FUZZ_CHECK(error == 0, "record %zu: error %d", i, error);
            FUZZ_CHECK(unit.in.record_start <= unit.in.record_end && unit.in.record_end <= unit.in.capacity);
            FUZZ_CHECK(unit.in.position == unit.in.record_start);
            const std::string_view got(unit.in.buffer + unit.in.record_start,
                                       unit.in.record_end - unit.in.record_start);
            FUZZ_CHECK(got == model.bytes, "record %zu is \"%s\", not \"%s\"", i, printable(got).c_str(),
                       printable(model.bytes).c_str());
        }
        check_handle_behind(way, fd, input, model.behind, i);
    }
    std::free(unit.in.buffer);
}

// 70-byte text fields by complete READ statements on unit -4.
void read_text_fields(Way way, int fd, std::string_view input, std::uint8_t start_size) {
    const std::vector<ModelRecord> expected = model_records(input, false);
    textio::connect_console_input_to(fd);
    textio::Unit* unit = textio::find_unit(textio::console_input_unit);
    FUZZ_CHECK(unit != nullptr);
    if (way == Way::console) unit->handle_kind = platform::HandleKind::console;
    give_starting_buffer(unit->in, start_size);
    // Exactly the field's size, so that a byte too many is seen.
    char* field = static_cast<char*>(std::malloc(field_width));
    FUZZ_CHECK(field != nullptr);
    for (std::size_t i = 0; i <= expected.size(); ++i) {
        std::memset(field, '#', field_width);
        const int error = textio::read_text_field(textio::console_input_unit, field, field_width, field_width, true);
        if (i == expected.size()) {
            FUZZ_CHECK(error == 24, "after the last record: %d, not 24", error);
            break;
        }
        const ModelRecord& model = expected[i];
        if (model.control_z) {
            FUZZ_CHECK(error == 24, "the Ctrl-Z record %zu gives %d, not 24", i, error);
        } else {
            FUZZ_CHECK(error == 0, "record %zu: error %d", i, error);
            std::string want(model.bytes.substr(0, field_width));
            want.resize(field_width, ' ');
            const std::string_view got(field, field_width);
            FUZZ_CHECK(got == want, "field %zu is \"%s\", not \"%s\"", i, printable(got).c_str(),
                       printable(want).c_str());
        }
        check_handle_behind(way, fd, input, model.behind, i);
    }
    std::free(field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > (1u << 20)) return 0;
    const std::uint8_t control = data[0];
    const Way way = (control & 3) == 1 ? Way::pipe : (control & 3) == 2 ? Way::console : Way::disk_file;
    const bool text_fields = (control & 4) != 0;
    const bool strip_all_cr = (control & 8) != 0;
    const std::uint8_t start_size = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);

    if (way == Way::console) {
        fuzz::restart_reads_after_timer_signal();
        ConsoleWriter writer(input, data[2]);
        if (text_fields) {
            read_text_fields(way, writer.read_fd(), input, start_size);
        } else {
            read_bare_records(way, writer.read_fd(), input, strip_all_cr, start_size);
        }
        return 0;
    }
    const int fd = way == Way::disk_file ? fuzz::memory_file(input) : fuzz::filled_pipe(input);
    if (text_fields) {
        read_text_fields(way, fd, input, start_size);
    } else {
        read_bare_records(way, fd, input, strip_all_cr, start_size);
    }
    if (way == Way::pipe) ::close(fd);
    return 0;
}
