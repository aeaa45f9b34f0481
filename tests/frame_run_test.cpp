// Whole runs of every program with nothing dropped: banner, hint and the end prompt.
#include <gtest/gtest.h>

#include "tests/fixtures.hpp"

namespace duver::test {
namespace {

// Runs each of the five programs with no files and no script, and checks the whole screen: the
// banner, the drag-and-drop hint, blank rows up to row 24, the key prompt and the runner's END
// line. The other tests check the rule lengths, closing the window at the prompt, and the runner's
// own command line, where refused programs, keys and answers exit with code 2.
const std::string kCredit = "Duver-Werkzeuge (2026)";
// Rule under three of the five banners: 2 + 24 + 1 + 22 + 1 + 27 + 2 = 79 characters, the length
// BannerLinesHaveTheirLengths asserts.
const std::string kRule24 = "-+" + std::string(24, '-') + " " + kCredit + " " + std::string(27, '-') + "+-";

// One expected screen: the program name given to run_program and the rows its output must start
// with. Every later row up to index 23 must be blank.
struct FrameCase {
    const char* program;
    std::vector<std::string> rows;  // the screen's first rows
};

TEST(ProgramFrame, EveryProgramShowsBannerHintAndPrompt) {
    // Zeilgraf's rule is shorter, 2 + 21 + 1 + 22 + 1 + 23 + 2 = 72 characters. Fotoschaufel puts
    // the credit on a row of its own above a plain rule of 2 + 63 + 2 = 67.
    const FrameCase cases[] = {
        {"Klangschaufel",
         {"  Klangschaufel - Tool zum Entpacken von Musik aus einer C64-Duver-Datei", kRule24, "",
          "Hinweis: das Entpacken der Musik funktioniert nicht mit allen Duver-Dateien.", "",
          "Bitte eine oder mehrere Dateien auf die Klangschaufel_v02.exe", "per Drag & Drop ziehen !"}},
        {"Klangtauscher",
         {"    Klangtauscher - Tool zum Wechseln der Musik einer C64-Duver-Datei", kRule24, "",
          "Bitte die zu bearbeitende Duver-Datei und die zu verwendenden *.frev-Dateien",
          "auf die Klangtauscher_v03.exe per Drag & Drop ziehen !"}},
        {"Kappmesser",
         {"   Kappmesser - Tool zum Kuerzen von *.frev-Dateien des Klangschaufels", kRule24, "",
          "Bitte die zu bearbeitende frev-Datei auf die Kappmesser_v03.exe", "per Drag & Drop ziehen !"}},
        {"Zeilgraf",
         {"   Zeilgraf - Tool zur Darstellung von frev-Dateien in Textdateien",
          "-+" + std::string(21, '-') + " " + kCredit + " " + std::string(23, '-') + "+-", "",
          "Bitte die zu konvertierende frev-Datei auf die Zeilgraf_v01.exe", "per Drag & Drop ziehen !"}},
        {"Fotoschaufel",
         {"Fotoschaufel - Tool zum Entpacken der Bilddaten aus einem Duver", std::string(23, ' ') + kCredit,
          "-+" + std::string(63, '-') + "+-", "", "Bitte eine oder mehrere Dateien auf die Fotoschaufel.exe",
          "per Drag & Drop ziehen !"}},
    };
    for (const FrameCase& c : cases) {
        const RunOutput out = run_program(c.program, {});
        // 24 screen rows, the prompt and the END line. ASSERT ends the test before the lookups
        // below could index past a shorter output.
        ASSERT_EQ(out.lines.size(), 26u) << c.program << "\n" << out.text;
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(out.lines[i], c.rows[i]) << c.program << " row " << i + 1;
        for (size_t i = c.rows.size(); i < 24; ++i) EXPECT_EQ(out.lines[i], "") << c.program << " row " << i + 1;
        EXPECT_EQ(out.lines[24], "Press any key to continue");
        EXPECT_EQ(out.lines[25], "END prompt");
        EXPECT_EQ(out.exit_code, 0);
    }
}

TEST(ProgramFrame, BannerLinesHaveTheirLengths) {
    EXPECT_EQ(kRule24.size(), 79u);
    const RunOutput out = run_program("Zeilgraf", {});
    EXPECT_EQ(out.lines[1].size(), 72u);
}

TEST(Runner, ClosingTheWindowAtThePromptEndsWithoutItsKey) {
    // Closing the window at the prompt ends the run as END closed, with exit code 0 as after a key
    // press.
    const RunOutput out = run_program("Klangschaufel", {"--key", "close"});
    EXPECT_EQ(out.lines.back(), "END closed");
    EXPECT_EQ(out.exit_code, 0);
}

TEST(Runner, RefusesUnknownProgramsAndKeys) {
    // Exit code 2 marks a refusal by the runner itself: an unknown program name, an unknown --key
    // name or an unknown --answer value.
    EXPECT_EQ(run_program("Nothing", {}).exit_code, 2);
    EXPECT_EQ(run_program("Zeilgraf", {"--key", "hyper"}).exit_code, 2);
    EXPECT_EQ(run_program("Zeilgraf", {"--answer", "maybe"}).exit_code, 2);
}

// The runner's own command line: its help, the programs it names when it refuses one, and an
// option after a name, which is refused rather than taken as a name, unless a "--" comes first.
struct CommandLineCase {
    const char* program;
    std::vector<std::string> arguments;
    int exit_code;
    std::vector<std::string> in_stdout;  // each found in stdout; none: stdout stays empty
    std::vector<std::string> in_stderr;  // each found in stderr, where wine may add lines of its own
};

TEST(Runner, HelpNamesAndOptionsAfterAName) {
    // The refusal of an unknown program must list all five names in this order, joined by a comma
    // and a blank.
    const std::string programs = "Klangschaufel, Klangtauscher, Kappmesser, Zeilgraf, Fotoschaufel";
    const std::vector<std::string> help = {"usage: run-headless PROGRAM", "Klangschaufel", "Klangtauscher",
                                           "Kappmesser", "Zeilgraf", "Fotoschaufel", "pgdn", "f10", "ctrl-break"};
    // The last case puts "--" first, so "--answer" and "yes" count as names and the run reaches
    // the prompt with exit code 0.
    const CommandLineCase cases[] = {
        {"--help", {}, 0, help, {}},
        {"-h", {}, 0, help, {}},
        {"Nothing", {}, 2, {}, {"unknown program", programs}},
        {"Klangschaufel", {"film.reu", "--answer", "yes"}, 2, {}, {"\"--answer\"", "the options go before the names"}},
        {"Kappmesser", {"lied.frev", "--type", "1"}, 2, {}, {"\"--type\"", "goes after \"--\""}},
        {"Klangschaufel", {"--", "--answer", "yes"}, 0, {"END prompt"}, {}},
    };
    for (const CommandLineCase& c : cases) {
        // The command text only labels failures; run_program gets the program and its arguments
        // separately.
        std::string command = c.program;
        for (const std::string& argument : c.arguments) command += " " + argument;
        SCOPED_TRACE(command);
        const RunOutput out = run_program(c.program, c.arguments);
        EXPECT_EQ(out.exit_code, c.exit_code);
        // An empty in_stdout demands an empty stdout, while stderr is only searched for the listed
        // parts.
        if (c.in_stdout.empty()) {
            EXPECT_EQ(out.text, "");
        }
        for (const std::string& part : c.in_stdout) EXPECT_NE(out.text.find(part), std::string::npos) << part;
        for (const std::string& part : c.in_stderr) EXPECT_NE(out.errors.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace duver::test
