#include <gtest/gtest.h>

#include "ProbeProtocol.h"

using NV::ProbeCommand;
using NV::parseProbeCommand;
using NV::ProbeLines;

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
   ProbeLines lines;
   lines.append("lis", 3);
   EXPECT_FALSE(lines.next());
   EXPECT_EQ(lines.unfinished(), 3u);
   lines.append("t\nconnect 1\r\nwh", 15);
   EXPECT_EQ(lines.next(), "list\n");
   EXPECT_EQ(lines.next(), "connect 1\r\n");
   EXPECT_FALSE(lines.next());
   EXPECT_EQ(lines.unfinished(), 2u);
   lines.append("ich\n", 4);
   EXPECT_EQ(lines.next(), "which\n");
   EXPECT_EQ(lines.unfinished(), 0u);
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
