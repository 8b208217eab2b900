/*
 * Checks ResultNames. GetUnusedName asks a predicate supplied by the caller whether a name is
 * taken, and counts up the name's trailing digit run until it finds a free name.
 * SplitTrailingNumber separates that run and IncrementDecimal increments it as a decimal string,
 * so numbers of any length carry correctly.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "workbench/controls/ResultNames.h"

namespace {

using ResultNames::GetUnusedName;

TEST(ResultNamesTest, UnusedNameCountsUpTheTrailingNumber) {
  struct SCase {
    const char* Meaning;
    QStringList Taken;
    const char* Name;
    const char* Expected;
  };
  // Traced: "Result007" is taken and splits into "Result" and "7"; 8 is free, which gives
  // "Result8". "S9" tries S10, which is taken, and then S11.
  const SCase cases[] = {
      {"a free name stays", {"Other"}, "Result", "Result"},
      {"taken without number", {"Result"}, "Result", "Result1"},
      {"next free number", {"Result", "Result1"}, "Result", "Result2"},
      {"leading zeros count for nothing", {"Result007"}, "Result007", "Result8"},
      {"trailing number", {"A1"}, "A1", "A2"},
      {"digits only", {"7"}, "7", "8"},
      {"empty name", {""}, "", "1"},
      {"letter case counts", {"Result"}, "result", "result"},
      {"digits inside the name stay", {"Run2b"}, "Run2b", "Run2b1"},
      {"carry into a new digit", {"S9", "S10"}, "S9", "S11"},
      {"a free batch id longer than 32 bits", {"B20241213000"}, "B20241213001", "B20241213001"},
      {"a taken batch id longer than 32 bits", {"B20241213001"}, "B20241213001", "B20241213002"},
      {"a digit run longer than 64 bits", {"X99999999999999999999"}, "X99999999999999999999",
       "X100000000000000000000"},
  };
  for (const SCase& c : cases) {
    // The predicate is the only source of taken names; here it is a plain list lookup that
    // respects case.
    const QString name = GetUnusedName(c.Name, [&](const QString& pName) { return c.Taken.contains(pName); });
    EXPECT_EQ(name, c.Expected) << c.Meaning;
  }
}

TEST(ResultNamesTest, SplitAndIncrementWorkOnDigitStrings) {
  const auto parts = ResultNames::SplitTrailingNumber("Result007");
  EXPECT_EQ(parts.Text, "Result");
  EXPECT_EQ(parts.Number, "7");
  // A name without trailing digits counts as number "0", so the first name tried ends in 1.
  EXPECT_EQ(ResultNames::SplitTrailingNumber("Result").Number, "0");
  EXPECT_EQ(ResultNames::SplitTrailingNumber("000").Text, "");
  EXPECT_EQ(ResultNames::SplitTrailingNumber("000").Number, "0");
  // Only ASCII digits are digits: a full-width one ends the run.
  EXPECT_EQ(ResultNames::SplitTrailingNumber(QStringLiteral("A\uFF11")).Number, "0");
  EXPECT_EQ(ResultNames::IncrementDecimal("0"), "1");
  // Working on strings, values past 32 bits increment without wrapping.
  EXPECT_EQ(ResultNames::IncrementDecimal("2147483647"), "2147483648");
  EXPECT_EQ(ResultNames::IncrementDecimal("999"), "1000");
}

}  // namespace
