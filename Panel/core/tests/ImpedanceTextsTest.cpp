// The impedance texts against the values files Ohmsweep writes: headstage, patient cable
// with and without the RMS column, and the files the reader refuses.
#include "Panel/core/ImpedanceTexts.h"

#include "platform/kernel/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace panel {
namespace {

std::vector<impedance::ValuesFileRow> Rows(int count) {
  std::vector<impedance::ValuesFileRow> rows;
  // Row i carries the value 100 * i, so a cell's text tells which row reached it.
  for (int i = 1; i <= count; ++i) rows.push_back({"elec" + std::to_string(i), std::to_string(100 * i) + " kOhm"});
  return rows;
}

std::string Written(const impedance::ValuesFileHeader& header, int rows) {
  return impedance::ValuesFileText(header, Rows(rows));
}

// Four front-end channels, then two analog inputs, then one more front end.
const std::vector<bool> kFrontEnd{true, true, true, true, false, false, true};

// Each test starts with seven cells, one for each entry of kFrontEnd, all holding the same text,
// so a cell that was not written can be recognised.
struct ImpedanceTexts : ::testing::Test {
  platform::testing::TestEnvironment env;
  std::vector<std::string> texts = std::vector<std::string>(7, "NTrode 1");

  std::string Save(const std::string& text) {
    const std::string path = env.folder() + "/values.txt";
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is handed to the reader.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(ImpedanceTexts, EveryWrittenFormGoesToTheFrontEndCellsInOrder) {
  impedance::ValuesFileHeader headstage;
  impedance::ValuesFileHeader cable;
  cable.patientCable = true;
  impedance::ValuesFileHeader cableRms = cable;
  cableRms.displayRms = true;
  for (const auto* header : {&headstage, &cable, &cableRms}) {
    // Without this reset the texts of the previous header form would still be there and could hide
    // a form that wrote nothing.
    texts.assign(7, "NTrode 1");
    ASSERT_EQ(ShowImpedances(Save(Written(*header, 5)), kFrontEnd, texts), ImpedanceOutcome::kApplied);
    EXPECT_EQ(texts[0], "\t 100 kOhm\n");
    EXPECT_EQ(texts[3], "\t 400 kOhm\n");
    EXPECT_EQ(texts[4], "NTrode 1");  // analog inputs keep theirs
    EXPECT_EQ(texts[5], "NTrode 1");
    // The fifth row lands in the seventh cell, because the two analog cells take no row from the
    // file.
    EXPECT_EQ(texts[6], "\t 500 kOhm\n");
  }
}

TEST_F(ImpedanceTexts, RefusedFilesChangeNoCell) {
  EXPECT_EQ(ShowImpedances(Save("Some other file\n* Chan\nA\t1\n"), kFrontEnd, texts),
            ImpedanceOutcome::kNotValuesFile);
  EXPECT_EQ(ShowImpedances(env.folder() + "/missing.txt", kFrontEnd, texts), ImpedanceOutcome::kCannotOpen);
  EXPECT_EQ(texts, std::vector<std::string>(7, "NTrode 1"));
  EXPECT_STREQ(ImpedanceMessage(ImpedanceOutcome::kNotValuesFile), "Improper file format for Ohmsweep");
}

TEST_F(ImpedanceTexts, FewerLinesThanCellsFillWhatTheyCan) {
  // Three rows meet five front-end cells. The shortage does not undo the cells already filled, so
  // the first three keep their impedances and the others their old text.
  EXPECT_EQ(ShowImpedances(Save(Written({}, 3)), kFrontEnd, texts), ImpedanceOutcome::kTooFewLines);
  EXPECT_EQ(texts[2], "\t 300 kOhm\n");
  EXPECT_EQ(texts[3], "NTrode 1");
  EXPECT_EQ(texts[6], "NTrode 1");
  EXPECT_STREQ(ImpedanceMessage(ImpedanceOutcome::kTooFewLines),
               "Electrode Configuration doesn't match Impedance File");
}

TEST_F(ImpedanceTexts, LongLinesAreCutNotSplit) {
  std::string text = Written({}, 0);
  // The line has 70 + 1 + 30 = 101 characters. Keeping 79 leaves the label, the tab and 8 of the
  // value. The rest must be dropped: read as a line of its own, it would push v2 out of the second
  // cell.
  text += std::string(70, 'L') + "\t" + std::string(30, 'V') + "\n";
  for (int i = 2; i <= 5; ++i) text += "elec" + std::to_string(i) + "\tv" + std::to_string(i) + "\n";
  ASSERT_EQ(ShowImpedances(Save(text), kFrontEnd, texts), ImpedanceOutcome::kApplied);
  EXPECT_EQ(texts[0], "\t" + std::string(8, 'V') + "\n");  // 79 characters kept
  EXPECT_EQ(texts[1], "\tv2\n");
  EXPECT_EQ(texts[6], "\tv5\n");
}

TEST_F(ImpedanceTexts, CancelBlanksEveryCell) {
  // Unlike a file that is applied, this reaches the analog cells too, and each gets a single space
  // rather than an empty string.
  BlankExtraTexts(texts);
  EXPECT_EQ(texts, std::vector<std::string>(7, " "));
  EXPECT_STREQ(ImpedanceMessage(ImpedanceOutcome::kCancelled), "No Impedance file chosen, None will be shown");
}

}  // namespace
}  // namespace panel
