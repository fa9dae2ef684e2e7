/*
 * Checks SkinDescription::Parse on an inline text and on the installer's own skin file, reading
 * values back by section and key as colours, numbers or text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "install/SkinDescription.h"

using namespace qrvl::install;

TEST(SkinDescription, SectionsKeysColoursAndNumbers) {
  // The input mixes CRLF and LF line ends, a comment line, blanks around keys and values, a line
  // with no '=' and an empty line, and none of these stop the entries after them from being read.
  const SkinDescription skin = SkinDescription::Parse(
      "; a comment\r\n"
      "[Window]\r\n"
      "  Background = 45, 45 ,45 \r\n"
      "Text=300,-1,256\r\n"
      "no equals sign here\r\n"
      "\r\n"
      "[Label]\n"
      "Font=Tahoma Bold=yes\n"
      "Height=12\n"
      "Width=12px\n"
      "[Odd.Section]\n"
      "Key=dotted\n"
      "[Odd]\n"
      "Section.Key=other\n");
  EXPECT_EQ(skin.Colour("Window", "Background"), (SkinColour{45, 45, 45}));
  EXPECT_EQ(skin.Colour("Window", "Text"), (SkinColour{44, 255, 0}));  // each channel modulo 256
  EXPECT_EQ(skin.Colour("Window", "Missing"), std::nullopt);
  EXPECT_EQ(skin.Colour("Label", "Font"), std::nullopt);
  EXPECT_EQ(skin.Text("Label", "Font", ""), "Tahoma Bold=yes");  // the first '=' splits
  EXPECT_EQ(skin.Number("Label", "Height"), 12);
  // A trailing unit after the digits makes the value no number.
  EXPECT_EQ(skin.Number("Label", "Width"), std::nullopt);
  EXPECT_EQ(skin.Text("Window", "Height", "none"), "none");  // keys belong to their section
  // A dot in a section's or key's name does not make two entries one.
  EXPECT_EQ(skin.Text("Odd.Section", "Key", ""), "dotted");
  EXPECT_EQ(skin.Text("Odd", "Section.Key", ""), "other");
}

TEST(SkinDescription, TheInstallersOwnSkinGivesEveryColour) {
#ifdef _WIN32
  GTEST_SKIP() << "the file is named by its path on the machine that builds";
#endif
  // QRVL_SKIN_FILE is a path the build defines.
  std::ifstream in(QRVL_SKIN_FILE);
  ASSERT_TRUE(in) << QRVL_SKIN_FILE;
  std::stringstream text;
  text << in.rdbuf();
  const SkinDescription skin = SkinDescription::Parse(text.str());
  EXPECT_EQ(skin.Colour("Window", "Background"), (SkinColour{45, 45, 45}));
  for (const auto& [name, value] : skin.Values()) {
    // These keys hold no colour, and every other entry of the file must read as one.
    if (name.second == "Font" || name.second == "Height" || name.second == "ItemHeight") continue;
    EXPECT_TRUE(skin.Colour(name.first, name.second).has_value()) << name.first << "." << name.second << "=" << value;
  }
}
