// The developer tool's arguments: words, options and their values, the
// usage on --help, and the refusal of anything else that starts with "-".
#include "tools/qbtool/command_line.h"

#include <gtest/gtest.h>

namespace qb::tools {
namespace {

// Runs a table of argument lists through ParseCommandLine against one small set of options, then
// compares the words, options, help flag and refusal text that come back. Lists are joined with
// "|" so that one string comparison covers both content and order. The last check passes no option
// set at all.
TEST(QbtoolCommandLine, SplitsWordsAndOptionsAndRefusesWhatItDoesNotKnow) {
    // The flag tells whether the option takes a value: "--company X" consumes X, while
    // "--no-preset" leaves the next argument to be a word.
    const std::vector<CommandOption> create = {{QStringLiteral("--company"), true},
                                               {QStringLiteral("--no-preset"), false}};
    struct Case {
        const char* name;
        QStringList args;
        const char* words;    // joined by "|"
        const char* options;  // "name=value" joined by "|"
        bool help;
        const char* refusal;
    } cases[] = {
        {"path_then_options", {"A.AIS", "--company", "X", "--no-preset"}, "A.AIS", "--company=X|--no-preset=", false, ""},
        {"options_before_the_path", {"--no-preset", "A.AIS"}, "A.AIS", "--no-preset=", false, ""},
        {"help_alone", {"--help"}, "", "", true, ""},
        {"help_after_a_path", {"A.AIS", "-h"}, "", "", true, ""},
        {"help_beats_an_unknown_option", {"--bogus", "--help"}, "", "", true, ""},
        {"unknown_option", {"A.AIS", "--bogus"}, "A.AIS", "", false, "unknown option --bogus"},
        {"single_dash", {"-x"}, "", "", false, "unknown option -x"},
        {"value_missing", {"A.AIS", "--company"}, "A.AIS", "", false, "--company needs a value"},
        {"value_that_is_an_option", {"A.AIS", "--company", "--no-preset"}, "A.AIS", "", false,
         "--company needs a value"},
        {"a_path_starting_with_a_dash_written_as_such", {"./-x.AIS"}, "./-x.AIS", "", false, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args, create);
        QStringList options;
        // An option without a value still gets its "=", so "--no-preset" is expected as
        // "--no-preset=".
        for (const auto& [name, value] : line.options)
            options << name + QLatin1Char('=') + value;
        EXPECT_EQ(line.words.join(QLatin1Char('|')).toStdString(), c.words) << c.name;
        // After a refusal the options are not compared, so the empty options column of those cases
        // promises nothing. The words are compared in every case.
        if (line.refusal.isEmpty()) {
            EXPECT_EQ(options.join(QLatin1Char('|')).toStdString(), c.options) << c.name;
        }
        EXPECT_EQ(line.help, c.help) << c.name;
        EXPECT_EQ(line.refusal.toStdString(), c.refusal) << c.name;
    }
    // A command without options refuses every one.
    EXPECT_EQ(ParseCommandLine({QStringLiteral("--company"), QStringLiteral("X")}).refusal.toStdString(),
              "unknown option --company");
}

}  // namespace
}  // namespace qb::tools
