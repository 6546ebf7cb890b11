/*
 * Fixes the rules for reading and editing INI text, working on strings alone: each test parses a
 * literal, then looks values up with Get or changes them with Set and compares the whole of
 * Text().
 */
#include <gtest/gtest.h>

#include "IniFile.h"

using namespace clivora;

TEST(IniDocument, ReadsSectionsAndKeysWithoutRegardToCase) {
    const auto doc = IniDocument::Parse(
        "; comment\r\n"
        "[setup]\r\n"
        "  outputdir = /home/me/Videos  \r\n"
        "Snap=jpeg\r\n"
        "garbage line\r\n"
        "[ProFiles]\r\n"
        "Default=3\r\n"
        "[Setup]\r\n"
        "Snap=BMP\r\n");
    EXPECT_EQ(doc.Get("Setup", "OutputDIR"), "/home/me/Videos");
    EXPECT_EQ(doc.Get("SETUP", "snap"), "jpeg");  // the first matching section counts
    EXPECT_EQ(doc.Get("profiles", "default"), "3");
    // Snap stands under Setup, and a lookup does not fall back to another section.
    EXPECT_EQ(doc.Get("ProFiles", "Snap"), std::nullopt);
    EXPECT_EQ(doc.Get("Nothing", "Default"), std::nullopt);
}

TEST(IniDocument, ValuesKeepEqualsSignsAndQuotes) {
    const auto doc = IniDocument::Parse("[S]\nK=a=b \"c\"\n");
    EXPECT_EQ(doc.Get("S", "K"), "a=b \"c\"");
}

// K has its NUL first, so it yields an empty string, which differs from the nullopt of a missing
// key.
TEST(IniDocument, AValueEndsAtANulByte) {
    const auto doc = IniDocument::Parse(std::string("[S]\nDir=/home/me\0/../etc\nK=\0x\n", 32));
    EXPECT_EQ(doc.Get("S", "Dir"), "/home/me");
    EXPECT_EQ(doc.Get("S", "K"), "");
}

TEST(IniDocument, WritesReplaceInPlaceOrAppend) {
    auto doc =
        IniDocument::Parse("; keep me\n[Setup]\nSnap=JPEG\nDate=2010-02-02\n\n[Other]\nX=1\n");
    // The key takes the caller's spelling, Snap=JPEG becoming SNAP=BMP, while the header stays
    // [Setup].
    doc.Set("setup", "SNAP", "BMP");        // replaced in place
    doc.Set("Setup", "ThreadMode", "2");    // added after the section's last key
    doc.Set("ProFiles", "Recent_1", "-1");  // new section at the end
    EXPECT_EQ(doc.Text(),
              "; keep me\n[Setup]\nSNAP=BMP\nDate=2010-02-02\nThreadMode=2\n\n[Other]\nX=1\n"
              "\n[ProFiles]\nRecent_1=-1\n");
    EXPECT_EQ(IniDocument::Parse(doc.Text()).Get("Setup", "Snap"), "BMP");
}

TEST(IniDocument, EmptyDocumentGetsItsFirstSection) {
    auto doc = IniDocument::Parse("");
    doc.Set("Setup", "Sound", "1");
    // The first section gets no blank line before it, unlike a section appended after others.
    EXPECT_EQ(doc.Text(), "[Setup]\nSound=1\n");
}
