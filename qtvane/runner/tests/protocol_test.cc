#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ProbeProtocol.h"

using NV::ProbeCommand;
using NV::parseProbeCommand;
using NV::ProbeLines;
using NV::RequestLog;

TEST(ProbeProtocolTest, CommandWordsAndIds) {
   struct Case {
      const char *line;
      ProbeCommand::Kind kind;
      bool idValid;
      int id;
      const char *idText = "";
   } cases[] = {
       {"which\n", ProbeCommand::Which, false, 0},
       {"whichever\n", ProbeCommand::Which, false, 0},
       {"list\n", ProbeCommand::List, false, 0},
       {"connect 5\n", ProbeCommand::Connect, true, 5},
       {"connect 5\r\n", ProbeCommand::Connect, true, 5, "5"},
       {"\rconnect 5\n", ProbeCommand::Connect, true, 5},
       {"disconnect 3\n", ProbeCommand::Disconnect, true, 3},
       {"connect -4\n", ProbeCommand::Connect, true, -4},
       {"connect x\n", ProbeCommand::Connect, false, 0},
       {"connect 1abc\n", ProbeCommand::Connect, false, 0, "1abc"},
       {"connect 1e9\n", ProbeCommand::Connect, false, 0},
       {"connect 1.0\n", ProbeCommand::Connect, false, 0},
       {"connect +1\n", ProbeCommand::Connect, false, 0},
       {"connect 99999999999\n", ProbeCommand::Connect, false, 0},
       {"connect\n", ProbeCommand::Connect, false, 0},
       {"hello\n", ProbeCommand::Unknown, false, 0},
       {"Connect 5\n", ProbeCommand::Unknown, false, 0},
   };
   for (const Case &c : cases) {
      ProbeCommand command = parseProbeCommand(c.line);
      EXPECT_EQ(command.kind, c.kind) << c.line;
      EXPECT_EQ(command.idValid, c.idValid) << c.line;
      if (*c.idText) {
         EXPECT_EQ(command.idText, c.idText) << c.line;
      }
      if (c.idValid) {
         EXPECT_EQ(command.id, c.id) << c.line;
      }
   }
}

// Lines arrive in pieces of any size; each is handed over once whole, with
// its line end.
TEST(ProbeProtocolTest, LinesAcrossPieces) {
   ProbeLines lines(64);
   lines.append("lis", 3);
   EXPECT_FALSE(lines.next());
   lines.append("t\nconnect 1\r\nwh", 15);
   EXPECT_EQ(lines.next(), "list\n");
   EXPECT_EQ(lines.next(), "connect 1\r\n");
   EXPECT_FALSE(lines.next());
   lines.append("ich\n", 4);
   EXPECT_EQ(lines.next(), "which\n");
}

// A log shows a bounded, printable excerpt of a request, and says when it was
// cut.
TEST(ProbeProtocolTest, RequestExcerpts) {
   const std::string sixty(NV::maxExcerptBytes, 'a');
   const struct {
      std::string line, shown;
   } cases[] = {
       {"hello\r\n", "hello"},
       {"\n", ""},
       {"tab\there\x1b[2J\x80\n", "tab?here?[2J?"},
       {sixty + "\n", sixty},
       {sixty + "b\n", sixty + "..."},
   };
   for (const auto &c : cases) EXPECT_EQ(NV::requestExcerpt(c.line), c.shown) << c.line;
}

// The bound on a line holds whether the line arrives whole, in pieces or
// still unfinished; the lines before it are handed over, none after it.
TEST(ProbeProtocolTest, LinesLongerThanTheBound) {
   const std::string longest = std::string(16, 'x') + "\n";
   const std::string over = std::string(17, 'x');
   const struct {
      const char *name;
      std::vector<std::string> pieces;
      std::vector<std::string> lines;
      bool tooLong;
   } cases[] = {
       {"at the bound", {longest + longest}, {longest, longest}, false},
       {"whole", {"list\n" + over + "\nwhich\n"}, {"list\n"}, true},
       {"in pieces", {"list\n" + over.substr(0, 9), over.substr(9) + "\nwhich\n"}, {"list\n"}, true},
       {"unfinished", {"list\n" + over}, {"list\n"}, true},
   };
   for (const auto &c : cases) {
      ProbeLines input(16);
      std::vector<std::string> got;
      for (const std::string &piece : c.pieces) {
         input.append(piece.data(), piece.size());
         while (std::optional<std::string> line = input.next()) got.push_back(*line);
      }
      EXPECT_EQ(got, c.lines) << c.name;
      EXPECT_EQ(input.tooLong(), c.tooLong) << c.name;
   }
}

// Each kind of request is shown its first few times; the rest are counted
// and named together in one line.
TEST(ProbeProtocolTest, RequestLogShowsTheFirstOfEachKind) {
   const long long shown = RequestLog::shownPerKind;
   const struct {
      std::vector<std::pair<ProbeCommand::Kind, long long>> sent;
      std::string unshown;
   } cases[] = {
       {{{ProbeCommand::List, shown}, {ProbeCommand::Unknown, shown}}, ""},
       {{{ProbeCommand::Unknown, shown + 999}}, "The probe client sent 999 more unknown commands, not shown"},
       {{{ProbeCommand::Which, shown + 1}, {ProbeCommand::Connect, 1}},
        "The probe client sent 1 more which command, not shown"},
       {{{ProbeCommand::Unknown, shown + 2}, {ProbeCommand::Connect, shown + 5}, {ProbeCommand::List, shown + 7},
         {ProbeCommand::Disconnect, shown + 3}},
        "The probe client sent 3 more disconnect commands, 5 more connect commands, 7 more list commands and 2 more "
        "unknown commands, not shown"},
   };
   for (const auto &c : cases) {
      RequestLog log;
      for (const auto &[kind, count] : c.sent) {
         long long showing = 0;
         for (long long i = 0; i < count; i++) showing += log.shows(kind);
         EXPECT_EQ(showing, std::min(count, shown)) << kind;
      }
      EXPECT_EQ(log.unshown(), c.unshown);
   }
}
