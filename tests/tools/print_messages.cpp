// Prints the program's table of messages, one line each: the number, the
// severity (0 none to 4 severe) and the text, for the documentation test.
#include <cstdint>
#include <cstdio>

#include "textio/catalogue.h"

int main() {
    // Message numbers lie below 1000 (the largest is the layer's own 504).
    for (std::int32_t number = 0; number < 1000; ++number) {
        if (const auto* entry = textio::find_message(number))
            std::printf("%d %d %s\n", static_cast<int>(number), static_cast<int>(entry->severity), entry->text);
    }
    return 0;
}
