/*
 * Cuts a TrueType font down to the glyphs that given code points need and writes them as a new
 * font file. The Subsetter's constructor checks the source tables and prepares stb_truetype. Make
 * then gathers the glyphs, including the parts of composites, renumbers them from 0, builds each
 * table and has Assemble join them. The numbering must be finished before the first table is
 * built, because outlines, character map, metrics and kerning are all written in new glyph
 * numbers. Input found to be malformed ends in a std::runtime_error that names the font.
 */
#include "tools/web_assets/font_subset.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

// The stb implementation is private to this file (STBTT_STATIC). Its code is not ours to keep
// warning-free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace brimtol {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
// The three scale flags tell how many bytes follow a component's arguments, 2, 4 or 8; Components
// needs them to find the next record.
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;
constexpr std::uint16_t kHaveInstructions = 0x0100;

// Reads the font's big-endian numbers and checks each access, so an offset taken from the file
// cannot lead past its end. It only views the bytes, which must outlive it.
struct Reader {
    std::span<const std::uint8_t> data;
    std::string name;

    std::uint16_t U16(std::size_t at) const {
        Check(at, 2);
        return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2);
    }
    void Check(std::size_t at, std::size_t length) const {
        // Comparing with the bytes left avoids the sum at + length, which could wrap around; the
        // first test keeps the subtraction from going below zero.
        if (at > data.size() || length > data.size() - at) {
            throw std::runtime_error("font " + name + ": a table runs past the end of the file");
        }
    }
    std::span<const std::uint8_t> Slice(std::size_t at, std::size_t length) const {
        Check(at, length);
        return data.subspan(at, length);
    }
};

// Only the low 16 bits are written; PutU32 masks or shifts its halves to fit.
void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value >> 16);
    PutU16(out, value & 0xFFFF);
}

// Overwrites bytes that must already be there; nothing grows or is checked here.
void SetU16(Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void SetU32(Bytes& out, std::size_t at, std::uint32_t value) {
    SetU16(out, at, value >> 16);
    SetU16(out, at + 2, value & 0xFFFF);
}

// The font's tables by tag: offset and length.
std::map<std::string, std::pair<std::size_t, std::size_t>> Tables(const Reader& font) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> tables;
    const std::uint16_t count = font.U16(4);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Records of 16 bytes follow the 12-byte header: tag, checksum, offset, length. The
        // checksum is not read. If a tag occurs twice, the later record wins.
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        const auto tag = font.Slice(record, 4);
        tables[std::string(tag.begin(), tag.end())] = {font.U32(record + 8), font.U32(record + 12)};
    }
    return tables;
}

// Serves one call of Make, which appends to order_ and newIndex_ without clearing them first.
class Subsetter {
  public:
    // stb_truetype trusts its input, so the tables it reads are checked to lie inside the file
    // first.
    Subsetter(std::span<const std::uint8_t> ttf, const std::string& name) : font_{ttf, name} {
        // Fewer than 12 bytes count as version 0, so a tiny file gets the same message as one of
        // another format.
        const std::uint32_t version = ttf.size() >= 12 ? font_.U32(0) : 0;
        if (version != 0x00010000 && version != 0x74727565) {
            throw std::runtime_error("font " + name + ": not a TrueType font");
        }
        tables_ = Tables(font_);
        // The least sizes cover the fixed fields read later, such as the index format at byte 50
        // of head. The glyph table may be empty, since glyphs without an outline take no bytes.
        const std::map<std::string, std::size_t> smallest = {
            {"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 4},
            {"maxp", 6}, {"loca", 4},  {"glyf", 0}};
        for (const auto& [tag, size] : smallest) {
            const auto found = tables_.find(tag);
            if (found == tables_.end() || found->second.second < size) {
                throw std::runtime_error("font " + name + ": no usable " + tag + " table");
            }
            font_.Check(found->second.first, found->second.second);
        }
        CheckGlyphTables();
        // stb_truetype keeps a pointer to the font's bytes instead of copying them, so they must
        // stay in place while info_ is used.
        if (stbtt_InitFont(&info_, ttf.data(), 0) == 0) {
            throw std::runtime_error("font " + name + ": not a TrueType font");
        }
        glyf_ = tables_["glyf"].first;
        longLoca_ = font_.U16(tables_["head"].first + 50) != 0;
    }

    Bytes Make(const std::vector<char32_t>& codePoints) {
        // Glyph 0 stands in for missing characters and must keep its number. It is the smallest in
        // the sorted set, so it becomes new glyph 0.
        std::set<int> kept{0};
        std::map<char32_t, int> mapped;
        for (char32_t c : codePoints) {
            const int glyph = stbtt_FindGlyphIndex(&info_, static_cast<int>(c));
            // A code point the font lacks stays out of the map, so readers fall back to glyph 0
            // for it.
            if (glyph != 0) {
                mapped[c] = glyph;
                Keep(glyph, kept);
            }
        }
        // Kept glyphs 0, 5 and 9 become 0, 1 and 2. Keeping their old order lets neighbouring
        // characters stay in runs, which makes for fewer groups in Cmap.
        for (int glyph : kept) {
            newIndex_[glyph] = static_cast<int>(order_.size());
            order_.push_back(glyph);
        }
        std::map<std::string, Bytes> out;
        out["cmap"] = Cmap(mapped);
        // Glyf fills loca as it goes, so the two tables always match.
        out["glyf"] = Glyf(out["loca"]);
        out["head"] = Head();
        out["hhea"] = Copy("hhea", 36);
        // This field counts the full metric records. Hmtx writes one for each kept glyph, so it
        // equals the number of glyphs.
        SetU16(out["hhea"], 34, static_cast<std::uint32_t>(order_.size()));
        out["hmtx"] = Hmtx();
        out["maxp"] = Copy("maxp", tables_["maxp"].second);
        // The glyph count. The other limits in this table come from the whole font and still hold
        // for fewer glyphs.
        SetU16(out["maxp"], 4, static_cast<std::uint32_t>(order_.size()));
        if (Bytes kern = Kern(); !kern.empty()) {
            out["kern"] = std::move(kern);
        }
        return Assemble(out);
    }

  private:
    // The glyph index, metrics and character map reach no further than their tables.
    void CheckGlyphTables() const {
        const std::size_t glyphs = font_.U16(tables_.at("maxp").first + 4);
        const std::size_t format = font_.U16(tables_.at("head").first + 50);
        const std::size_t metrics = font_.U16(tables_.at("hhea").first + 34);
        const auto bad = [this](const char* what) {
            throw std::runtime_error("font " + font_.name + ": " + what);
        };
        // The index holds one offset more than there are glyphs, because each glyph ends where the
        // next begins.
        if (format > 1 || tables_.at("loca").second < (glyphs + 1) * (format == 1 ? 4 : 2)) {
            bad("the glyph index is cut short");
        }
        // The first `metrics` glyphs have an advance and a bearing, 4 bytes, and the rest a
        // bearing alone. Ten glyphs with 4 full records need 16 + 12 = 28 bytes.
        if (metrics == 0 || metrics > glyphs ||
            tables_.at("hmtx").second < 4 * metrics + 2 * (glyphs - metrics)) {
            bad("the glyph metrics are cut short");
        }
        const auto [cmap, cmapLength] = tables_.at("cmap");
        const std::size_t encodings = font_.U16(cmap + 2);
        if (cmapLength < 4 + 8 * encodings) {
            bad("the character map is cut short");
        }
        for (std::size_t i = 0; i < encodings; ++i) {
            if (font_.U32(cmap + 4 + 8 * i + 4) + 4 > cmapLength) {
                bad("the character map points past its table");
            }
        }
    }

    // Gives a glyph's offset from the start of the file and its length, taken from two
    // neighbouring index entries. The short form stores half the offset, so an entry of 50 means
    // byte 100. Equal entries give length 0, a glyph without an outline such as the space. `glyph`
    // must be below the font's glyph count.
    std::pair<std::size_t, std::size_t> GlyphSpan(int glyph) const {
        const std::size_t loca = tables_.at("loca").first;
        const auto at = static_cast<std::size_t>(glyph);
        const std::size_t start =
            longLoca_ ? font_.U32(loca + 4 * at) : 2u * font_.U16(loca + 2 * at);
        const std::size_t end =
            longLoca_ ? font_.U32(loca + 4 * at + 4) : 2u * font_.U16(loca + 2 * at + 2);
        if (end < start || end > tables_.at("glyf").second) {
            throw std::runtime_error("font " + font_.name + ": glyph " + std::to_string(glyph) +
                                     " lies outside the glyph table");
        }
        return {glyf_ + start, end - start};
    }

    // Calls `component(offsetOfItsGlyphIndex)` for each part of a composite glyph at `at`;
    // returns the end of the component records.
    template <class F>
    std::size_t Components(std::size_t at, F component) const {
        // The records start after the contour count and bounding box, 10 bytes in all.
        std::size_t p = at + 10;
        std::uint16_t flags = 0;
        do {
            flags = font_.U16(p);
            component(p + 2);
            // Flags and glyph index take 4 bytes, the two arguments 4 or 2. A record with word
            // arguments and a single scale is 4 + 4 + 2 = 10 bytes long.
            p += 4 + ((flags & kArgsAreWords) != 0 ? 4 : 2);
            if ((flags & kHaveScale) != 0) {
                p += 2;
            } else if ((flags & kHaveXYScale) != 0) {
                p += 4;
            } else if ((flags & kHaveTwoByTwo) != 0) {
                p += 8;
            }
        } while ((flags & kMoreComponents) != 0);
        return p;
    }

    // A negative contour count marks a composite. An empty glyph has no count to read, so the
    // length is tested first.
    bool IsComposite(std::size_t at, std::size_t length) const {
        return length > 0 && static_cast<std::int16_t>(font_.U16(at)) < 0;
    }

    // Adds the glyph and, recursively, the parts it is composed of. An accented letter may be
    // built from a letter and an accent that no requested code point maps to, and would be
    // incomplete without them.
    void Keep(int glyph, std::set<int>& kept) const {
        // Comes before GlyphSpan, which relies on the glyph having entries in the index.
        if (glyph >= info_.numGlyphs) {
            throw std::runtime_error("font " + font_.name + ": a composite names glyph " +
                                     std::to_string(glyph) + ", which is not there");
        }
        kept.insert(glyph);
        const auto [at, length] = GlyphSpan(glyph);
        if (IsComposite(at, length)) {
            Components(at, [&](std::size_t index) { Keep(font_.U16(index), kept); });
        }
    }

    // One glyph's outline without its hinting instructions, composites renumbered.
    Bytes Outline(int glyph) const {
        const auto [at, length] = GlyphSpan(glyph);
        if (length == 0) {
            return {};
        }
        const auto source = font_.Slice(at, length);
        Bytes out(source.begin(), source.end());
        if (IsComposite(at, length)) {
            std::size_t lastFlags = 0;
            const std::size_t end = Components(at, [&](std::size_t index) {
                // The flags sit just before the glyph index. After the last call this points at
                // the last record's flags.
                lastFlags = index - 2;
                // `index` counts from the start of the file and `out` from the start of the glyph,
                // hence the subtraction. Keep has already taken in each part, so the lookup finds
                // its new number.
                SetU16(out, index - at, static_cast<std::uint32_t>(newIndex_.at(font_.U16(index))));
            });
            // The instructions follow the last record and are cut off by the resize, so the flag
            // announcing them is cleared too.
            SetU16(out, lastFlags - at, font_.U16(lastFlags) & ~kHaveInstructions);
            out.resize(end - at);
            return out;
        }
        const std::size_t contours = font_.U16(at);
        // Each contour has a 2-byte end point after the 10-byte header, then comes the instruction
        // length. Two contours put that length at byte 14 and the instructions from byte 16.
        const std::size_t lengthAt = 10 + 2 * contours;
        const std::size_t instructions = font_.U16(at + lengthAt);
        if (lengthAt + 2 + instructions > length) {
            throw std::runtime_error("font " + font_.name + ": glyph " + std::to_string(glyph) +
                                     " is cut short");
        }
        // The length field itself must stay, set to zero; only the bytes after it are removed, and
        // the flags and coordinates move up.
        SetU16(out, lengthAt, 0);
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2),
                  out.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2 + instructions));
        return out;
    }

    Bytes Glyf(Bytes& loca) const {
        Bytes glyf;
        for (int glyph : order_) {
            // The offset is noted before the outline is added, and the total once more after the
            // loop. Outlines of 10, 0 and 6 bytes give the entries 0, 12, 12 and 20, padding
            // included.
            PutU32(loca, static_cast<std::uint32_t>(glyf.size()));
            const Bytes outline = Outline(glyph);
            glyf.insert(glyf.end(), outline.begin(), outline.end());
            while (glyf.size() % 4 != 0) {
                glyf.push_back(0);
            }
        }
        PutU32(loca, static_cast<std::uint32_t>(glyf.size()));
        return glyf;
    }

    // Format 12 (Unicode, full range): one group per run of code points whose glyphs follow
    // each other.
    Bytes Cmap(const std::map<char32_t, int>& mapped) const {
        std::vector<std::array<std::uint32_t, 3>> groups;
        for (const auto& [c, glyph] : mapped) {
            const auto index = static_cast<std::uint32_t>(newIndex_.at(glyph));
            // The map is sorted by code point, so only the last group can be extended. With A to C
            // on glyphs 4 to 6 the group is {65, 67, 4}; D joins if its glyph is 7 and otherwise
            // starts a new group.
            if (!groups.empty() && groups.back()[1] + 1 == c &&
                groups.back()[2] + (groups.back()[1] - groups.back()[0]) + 1 == index) {
                groups.back()[1] = c;
            } else {
                groups.push_back({c, c, index});
            }
        }
        Bytes cmap;
        PutU16(cmap, 0);
        PutU16(cmap, 1);
        PutU16(cmap, 3);
        PutU16(cmap, 10);
        // Offset of the subtable: 4 bytes of header and one 8-byte encoding record.
        PutU32(cmap, 12);
        PutU16(cmap, 12);
        PutU16(cmap, 0);
        // The length counts from the format field: 16 bytes before the groups and 12 for each
        // group.
        PutU32(cmap, static_cast<std::uint32_t>(16 + 12 * groups.size()));
        PutU32(cmap, 0);
        PutU32(cmap, static_cast<std::uint32_t>(groups.size()));
        for (const auto& group : groups) {
            for (std::uint32_t value : group) {
                PutU32(cmap, value);
            }
        }
        return cmap;
    }

    Bytes Hmtx() const {
        Bytes hmtx;
        for (int glyph : order_) {
            int advance = 0;
            int bearing = 0;
            // Glyphs past the source's full records share its last advance. stb_truetype resolves
            // that, so each glyph can be written with a record of its own.
            stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
            PutU16(hmtx, static_cast<std::uint32_t>(advance));
            // Bearings may be negative and are stored in two's complement: -20 becomes 0xFFEC.
            PutU16(hmtx, static_cast<std::uint16_t>(static_cast<std::int16_t>(bearing)));
        }
        return hmtx;
    }

    // Every pair of kept glyphs the whole font kerns, with stb_truetype's value for it.
    Bytes Kern() const {
        std::vector<std::array<std::uint32_t, 3>> pairs;
        // Tries each ordered pair, so the work grows with the square of the glyph count. The loops
        // yield pairs sorted by left, then right glyph, which readers that search by halving
        // depend on.
        for (std::size_t left = 0; left < order_.size(); ++left) {
            for (std::size_t right = 0; right < order_.size(); ++right) {
                const int value = stbtt_GetGlyphKernAdvance(&info_, order_[left], order_[right]);
                if (value != 0) {
                    pairs.push_back({static_cast<std::uint32_t>(left),
                                     static_cast<std::uint32_t>(right),
                                     static_cast<std::uint16_t>(static_cast<std::int16_t>(value))});
                }
            }
        }
        if (pairs.empty()) {
            return {};
        }
        Bytes kern;
        PutU16(kern, 0);
        PutU16(kern, 1);
        PutU16(kern, 0);
        // The length field is 16 bits; readers go by the pair count.
        PutU16(kern, static_cast<std::uint32_t>((14 + 6 * pairs.size()) & 0xFFFF));
        PutU16(kern, 1);
        PutU16(kern, static_cast<std::uint32_t>(pairs.size()));
        std::uint32_t power = 1;
        std::uint32_t log = 0;
        // Finds the largest power of two not above the pair count, for the search fields below.
        // Ten pairs give power 8 and log 3, written as 48, 3 and 12.
        while (power * 2 <= pairs.size()) {
            power *= 2;
            ++log;
        }
        PutU16(kern, 6 * power);
        PutU16(kern, log);
        PutU16(kern, static_cast<std::uint32_t>(6 * (pairs.size() - power)));
        for (const auto& pair : pairs) {
            for (std::uint32_t value : pair) {
                PutU16(kern, value);
            }
        }
        return kern;
    }

    // Copies at most `length` bytes, fewer if the table is shorter. The constructor's least sizes
    // ensure that the fields overwritten afterwards exist.
    Bytes Copy(const std::string& tag, std::size_t length) const {
        const auto [at, size] = tables_.at(tag);
        const auto source = font_.Slice(at, std::min(length, size));
        return Bytes(source.begin(), source.end());
    }

    Bytes Head() const {
        Bytes head = Copy("head", 54);
        // The whole-file checksum must be zero while sums are taken; Assemble fills it in at the
        // end.
        SetU32(head, 8, 0);
        // Declares 4-byte index entries, the form Glyf writes whatever the source font used.
        SetU16(head, 50, 1);
        return head;
    }

    // Adds up big-endian 32-bit words, wrapping on overflow. Bytes missing from the last word
    // count as zero, so the sum is the same with or without the table's padding.
    static std::uint32_t Checksum(const Bytes& bytes) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            std::uint32_t word = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                word = word << 8 | (i + k < bytes.size() ? bytes[i + k] : 0);
            }
            sum += word;
        }
        return sum;
    }

    // The table directory, then the tables in tag order, each padded to four bytes, and the
    // head's whole-file checksum.
    static Bytes Assemble(const std::map<std::string, Bytes>& tables) {
        Bytes font;
        const auto count = static_cast<std::uint32_t>(tables.size());
        std::uint32_t power = 1;
        std::uint32_t log = 0;
        // The same search fields as in Kern, here for the directory. Seven tables give power 4 and
        // log 2, written as 64, 2 and 48.
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        PutU32(font, 0x00010000);
        PutU16(font, count);
        PutU16(font, power * 16);
        PutU16(font, log);
        PutU16(font, count * 16 - power * 16);
        // Both parts are multiples of four, so the first table starts aligned, at byte 124 for
        // seven tables.
        std::size_t offset = 12 + 16 * tables.size();
        std::size_t headAt = 0;
        for (const auto& [tag, bytes] : tables) {
            font.insert(font.end(), tag.begin(), tag.end());
            PutU32(font, Checksum(bytes));
            PutU32(font, static_cast<std::uint32_t>(offset));
            // The directory holds the length without padding, while the offset moves on by the
            // padded one: a head of 54 bytes takes up 56. The loop that writes the tables pads the
            // same way.
            PutU32(font, static_cast<std::uint32_t>(bytes.size()));
            headAt = tag == "head" ? offset : headAt;
            offset += (bytes.size() + 3) / 4 * 4;
        }
        for (const auto& [tag, bytes] : tables) {
            font.insert(font.end(), bytes.begin(), bytes.end());
            while (font.size() % 4 != 0) {
                font.push_back(0);
            }
        }
        // Comes last, as it covers all bytes of the file. The field was zero while summing, so
        // filling in the difference makes the finished font add up to the constant.
        SetU32(font, headAt + 8, 0xB1B0AFBAu - Checksum(font));
        return font;
    }

    Reader font_;
    stbtt_fontinfo info_{};
    std::map<std::string, std::pair<std::size_t, std::size_t>> tables_;
    // Offset of the glyph table from the start of the file, added to the index entries by
    // GlyphSpan.
    std::size_t glyf_ = 0;
    bool longLoca_ = false;
    // Old glyph numbers by new number; newIndex_ is the reverse. Make fills both together, and the
    // table builders only read them.
    std::vector<int> order_;
    std::map<int, int> newIndex_;
};

}  // namespace

std::vector<std::uint8_t> FontSubset::Make(std::span<const std::uint8_t> ttf,
                                           const std::vector<char32_t>& codePoints,
                                           const std::string& name) {
    // A fresh Subsetter for each call, so no numbering carries over from one font to the next.
    return Subsetter(ttf, name).Make(codePoints);
}

}  // namespace brimtol
