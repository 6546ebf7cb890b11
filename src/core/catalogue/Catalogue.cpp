/*
 * Turns a line-based catalogue text into checked OutputProfile records. Load limits the file size
 * and hands the text to Parse, which calls ReadBlock for one profile after another until the
 * closing line, then sorts and renumbers the categories. ReadBlock goes by the order of the lines
 * and looks at tags only for the optional ones, so its reads cannot be reordered. Bad content
 * raises CatalogueError and gives up the whole catalogue, and Load puts the file name in front of
 * the message.
 */
#include "Catalogue.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace clivora {
namespace {

// Hands out the text's lines one at a time, by position.
class LineReader {
  public:
    // Only a view is kept, and the lines handed out are views into it, so the text has to outlive
    // both.
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The count of lines taken so far, which is also the 1-based number of the line Next returned
    // last.
    int LineNumber() const { return lineNumber_; }

    // Looks at the line without taking it. Throwing at the end means callers need no check of
    // their own, and a cut-off catalogue cannot pass as complete.
    std::string_view Peek() const {
        if (AtEnd())
            throw CatalogueError("unexpected end of file after line " +
                                 std::to_string(lineNumber_));
        auto end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(pos_, end - pos_);
        // Files with Windows line ends give the same values as others.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    std::string_view Next() {
        std::string_view line = Peek();
        // The line end is searched again because Peek may have dropped a '\r', so the length of
        // the line does not tell where the next one starts. A last line without a newline moves to
        // the end of the text.
        auto end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        ++lineNumber_;
        return line;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int lineNumber_ = 0;
};

// The text between the first ">" and the next "<" after it.
std::string LineValue(std::string_view line) {
    // "<A>640</A>" gives "640". A line without ">" is used from its start, up to its first "<" if
    // it has one.
    const auto open = line.find('>');
    std::string_view rest = open == std::string_view::npos ? line : line.substr(open + 1);
    const auto close = rest.find('<');
    return std::string(close == std::string_view::npos ? rest : rest.substr(0, close));
}

template <typename Int>
Int ParseInteger(std::string_view text, int lineNumber) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars accepts neither blanks nor a plus sign in front, so both are removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    Int value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up, so "12px" is refused although it starts with a number; a
    // value too large for Int sets ec.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        throw CatalogueError("line " + std::to_string(lineNumber) + ": \"" + std::string(text) +
                             "\" is not an integer");
    }
    return value;
}

template <typename Int = std::int32_t>
Int IntegerLine(LineReader& lines) {
    const std::string_view line = lines.Next();
    // The number is asked for after Next, so an error names the line that was just taken.
    return ParseInteger<Int>(LineValue(line), lines.LineNumber());
}

// Consumes the next line when it holds "<Tag>" (returning its value) or the
// empty form "<Tag/>" (returning an empty text); leaves any other line.
bool OptionalLine(LineReader& lines, std::string_view tag, std::string& value) {
    // The closing bracket is part of the search, so a longer tag that merely begins with the same
    // name does not match.
    const std::string open = "<" + std::string(tag) + ">";
    const std::string empty = "<" + std::string(tag) + "/>";
    const std::string_view line = lines.Peek();
    if (line.find(open) != std::string_view::npos) {
        value = LineValue(lines.Next());
        return true;
    }
    if (line.find(empty) != std::string_view::npos) {
        lines.Next();
        return true;
    }
    return false;
}

std::string Decimal(double value) {
    std::ostringstream text;
    // The default stream format drops trailing zeros, so 30.0 reads "30" in a message.
    text << value;
    return text.str();
}

// The first value of a profile outside its range, as a reason; empty when
// every value is usable.
std::string ProfileProblem(const OutputProfile& f) {
    for (const std::string& problem :
         {ExtensionProblem(f.Extension), PictureSizeProblem("width", f.Width),
          PictureSizeProblem("height", f.Height), FrameRateProblem(f.FrameRate),
          BitRateProblem("video bit rate", f.VideoBitRate),
          BitRateProblem("audio bit rate", f.AudioBitRate)}) {
        if (!problem.empty()) return problem;
    }
    return {};
}

OutputProfile ReadBlock(LineReader& lines) {
    OutputProfile f;
    const std::string_view opening = lines.Next();
    const int openingLine = lines.LineNumber();
    std::vector<std::string_view> quoted;
    // Collects the texts between pairs of quotes and stops at five, ignoring the rest of the line.
    // A quote without a partner ends the search, so the profile is then refused for having too few
    // values.
    for (std::size_t pos = 0; quoted.size() < 5;) {
        const auto first = opening.find('"', pos);
        if (first == std::string_view::npos) break;
        const auto second = opening.find('"', first + 1);
        if (second == std::string_view::npos) break;
        quoted.push_back(opening.substr(first + 1, second - first - 1));
        pos = second + 1;
    }
    if (quoted.size() < 5) {
        throw CatalogueError("line " + std::to_string(openingLine) +
                             ": a profile needs five quoted values");
    }
    f.Number = ParseInteger<std::int32_t>(quoted[0], openingLine);
    f.Extension = quoted[1];
    f.Tag = quoted[2];
    f.IconName = quoted[3];
    f.Category = ParseInteger<std::int32_t>(quoted[4], openingLine);

    f.DisplayName = LineValue(lines.Next());
    // The content is not used, but the line has to be taken, or Remark and each field after it
    // would read the wrong line. The other bare Next calls in this function keep the position in
    // the same way.
    lines.Next();
    f.Remark = LineValue(lines.Next());
    f.ResolutionList = LineValue(lines.Next());
    f.FrameRateList = LineValue(lines.Next());
    f.VideoBitRateList = LineValue(lines.Next());
    f.AudioBitRateList = LineValue(lines.Next());
    f.SampleRateList = LineValue(lines.Next());
    f.ChannelsList = LineValue(lines.Next());
    OptionalLine(lines, "AudioEnclist", f.AudioEncoderList);
    OptionalLine(lines, "VideoEnclist", f.VideoEncoderList);
    lines.Next();
    f.Width = IntegerLine(lines);
    lines.Next();
    f.Height = IntegerLine(lines);
    f.VideoBitRate = IntegerLine(lines);
    // The file holds thousandths of a frame per second: 29970 becomes 29.97. A -1 in the file
    // becomes -0.001, which FrameRateProblem lets through.
    f.FrameRate = IntegerLine(lines) / 1000.0;
    f.SampleRate = IntegerLine(lines);
    f.AudioBitRate = IntegerLine(lines);
    f.Channels = IntegerLine(lines);
    f.Reserved1 = IntegerLine(lines);
    f.Reserved2 = IntegerLine(lines);
    f.Reserved3 = IntegerLine(lines);
    OptionalLine(lines, "AudioEncoder", f.AudioEncoder);
    OptionalLine(lines, "VideoEncoder", f.VideoEncoder);
    // Looked at before it is taken: when the tag is absent, the line belongs to the next read and
    // has to stay.
    if (lines.Peek().find("<Norm>") != std::string_view::npos) f.Norm = IntegerLine(lines);
    if (lines.Peek().find("<Formate>") != std::string_view::npos) f.Container = IntegerLine(lines);
    OptionalLine(lines, "Features", f.Features);
    // These two lines close the block; after them the reader stands on the next opening line or on
    // the end of the catalogue, where Parse looks.
    lines.Next();
    lines.Next();
    if (const std::string problem = ProfileProblem(f); !problem.empty()) {
        throw CatalogueError("line " + std::to_string(openingLine) + ": profile \"" +
                             f.DisplayName + "\": " + problem);
    }
    return f;
}

}  // namespace

std::string ExtensionProblem(std::string_view extension) {
    // The size test covers empty text before front is called, and also refuses a lone dot.
    if (extension.size() < 2 || extension.front() != '.') {
        return "extension \"" + std::string(extension) + "\" is not a dot and a name";
    }
    // The length 2 is given because the set includes the null character; without it the view would
    // end at that character and only "/" would be refused.
    if (extension.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return "extension \"" + std::string(extension) + "\" holds a folder separator";
    }
    return {};
}

std::string PictureSizeProblem(std::string_view what, std::int64_t value) {
    // -1 is accepted besides the range from 0 to the maximum; -2 is not.
    if (value == -1 || (value >= 0 && value <= kMaxPictureSize)) return {};
    return std::string(what) + " " + std::to_string(value) + " is outside 0.." +
           std::to_string(kMaxPictureSize);
}

std::string FrameRateProblem(double framesPerSecond) {
    // The exact comparison with -0.001 works because -1 / 1000.0 rounds to the same double as the
    // literal. Rates between 0 and 1, such as 0.5, are refused.
    if (framesPerSecond == -1 || framesPerSecond == -0.001 || framesPerSecond == 0 ||
        (framesPerSecond >= 1 && framesPerSecond <= kMaxFrameRate)) {
        return {};
    }
    return "frame rate " + Decimal(framesPerSecond) + " is outside 1.." + Decimal(kMaxFrameRate);
}

std::string BitRateProblem(std::string_view what, std::int64_t value) {
    // There is no upper limit here; only values below -1 are a problem.
    if (value >= -1) return {};
    return std::string(what) + " " + std::to_string(value) + " is negative";
}

// Splits at commas outside quotes: the list a, "b,c", gives three entries, a then b,c then an
// empty one for the final comma. Blanks before an entry are dropped, but those after an unquoted
// one stay. An empty list gives no entries.
std::vector<std::string> SplitValueList(std::string_view list) {
    std::vector<std::string> entries;
    std::size_t i = 0;
    const std::size_t n = list.size();
    if (n == 0) return entries;
    for (;;) {
        while (i < n && static_cast<unsigned char>(list[i]) <= ' ') ++i;
        std::string entry;
        if (i < n && list[i] == '"') {
            ++i;
            while (i < n) {
                if (list[i] == '"') {
                    // Two quotes in a row inside a quoted entry stand for one: "a""b" gives a"b.
                    if (i + 1 < n && list[i + 1] == '"') {
                        entry += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += list[i++];
            }
            while (i < n && list[i] != ',') ++i;  // anything after the closing quote
        } else {
            while (i < n && list[i] != ',') entry += list[i++];
        }
        entries.push_back(std::move(entry));
        if (i >= n) break;
        ++i;  // the comma; one at the very end still adds an empty entry
        if (i == n) {
            entries.emplace_back();
            break;
        }
    }
    return entries;
}

void SortAndRenumber(std::vector<OutputProfile>& formats) {
    // Stable: profiles of one category keep their file order.
    std::stable_sort(
        formats.begin(), formats.end(),
        [](const OutputProfile& a, const OutputProfile& b) { return a.Category < b.Category; });
    std::int32_t n = 1;
    std::int32_t v = 0;
    for (std::size_t i = 1; i < formats.size(); ++i) {
        const std::int32_t category = formats[i].Category;
        // The previous profile may already carry its new number, so v remembers the old number of
        // the group being renumbered. Categories 1, 1, 4, 4, 9 become 1, 1, 2, 2, 3. The loop
        // starts at the second profile, so the first one keeps its category.
        if (category != formats[i - 1].Category && category != v) {
            v = category;
            ++n;
        }
        if (formats[i].Category == v) formats[i].Category = n;
    }
}

ProfileCatalogue ProfileCatalogue::Parse(std::string_view text) {
    ProfileCatalogue catalogue;
    LineReader lines(text);
    if (lines.AtEnd()) throw CatalogueError("the catalogue is empty");
    // The first line is taken as a heading whatever it holds.
    lines.Next();
    // The end mark is looked for only between blocks. If it never comes, Peek throws at the end of
    // the text, so the loop cannot run on.
    while (lines.Peek().find("</Product>") == std::string_view::npos) {
        catalogue.formats_.push_back(ReadBlock(lines));
    }
    SortAndRenumber(catalogue.formats_);
    return catalogue;
}

ProfileCatalogue ProfileCatalogue::Load(const std::filesystem::path& file) {
    // With the error code a missing file does not throw filesystem_error, and callers have only
    // CatalogueError to handle.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw CatalogueError(file.string() + ": cannot be read");
    // Checked before reading, so an oversized file is not brought into memory.
    if (size > kMaxFileSize) throw CatalogueError(file.string() + ": file too large");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CatalogueError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // The text is a temporary that lasts until Parse returns, which covers the reader's views
        // into it.
        return Parse(text.str());
    } catch (const CatalogueError& e) {
        throw CatalogueError(file.string() + ": " + e.what());
    }
}

bool HasFeature(std::string_view features, std::string_view feature) {
    const std::vector<std::string> entries = SplitValueList(features);
    // Whole entries are compared, with case: "ab" in the list does not answer for "a".
    return std::find(entries.begin(), entries.end(), feature) != entries.end();
}

void ProfileCatalogue::ApplyEncoderListDefaults(int index) {
    // at throws for an index past the end, and a negative index becomes a huge unsigned value that
    // throws as well. Lists that already hold text are left alone.
    OutputProfile& f = formats_.at(static_cast<std::size_t>(index));
    if (f.VideoEncoderList.empty()) f.VideoEncoderList = "-1";
    if (f.AudioEncoderList.empty()) f.AudioEncoderList = "Default";
}

}  // namespace clivora
