// Prints the program's table of messages, one line each: the number, the
// severity (0 none to 4 severe) and the text, for the documentation test.
#include <cstdio>

#include "textio/format/messages.h"

int main() {
    for (const textio::Message& message : textio::message_table)
        std::printf("%d %d %s\n", static_cast<int>(message.number), static_cast<int>(message.severity), message.text);
    return 0;
}
