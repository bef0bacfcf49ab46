// Round trips of the -lh5- encoder through independent extractors (lhasa,
// 7-Zip, jlha): every generated input is encoded, wrapped in one archive and
// tested and extracted by each tool that is installed; extracted bytes must
// equal the input.
//
// Regression story: jlha drops the last tokens of a member whose stream ends
// on a byte boundary, yet `jlha t` reports such a member as fine (it does not
// compare the CRC). The runs of 256..300 bytes below end aligned about one
// time in eight without the final-block padding; only jlha's extraction
// catches that, so the test extracts with jlha too. Also: output depends only on the input, and the output
// limit stops early.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ArchiveHeader.h"
#include "Crc16.h"
#include "Lh5Encoder.h"
#include "Lh5Format.h"

namespace lha {
namespace {

using Bytes = std::vector<uint8_t>;

class VectorSink : public ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    Bytes bytes;
};

// Small segments and chunks, so that cuts between segments and the
// two-thread paths are crossed many times by small inputs.
lh5::Tuning SmallTuning()
{
    lh5::Tuning tuning = lh5::kDefaultTuning;
    tuning.chunkSize = 3000;
    tuning.segmentSize = 20000;
    return tuning;
}

struct Encoded {
    Bytes packed;
    bool ok;
};

Encoded Encode(const Bytes& input, const lh5::Tuning& tuning, uint64_t limit = UINT64_MAX, size_t piece = 256 * 1024)
{
    VectorSink sink;
    Lh5Encoder encoder(sink, limit, tuning);
    bool ok = true;
    for (size_t offset = 0; ok && offset < input.size(); offset += piece)
        ok = encoder.Add(input.data() + offset, std::min(piece, input.size() - offset));
    ok = ok && encoder.Finish();
    if (ok) {
        EXPECT_EQ(encoder.PackedSize(), sink.bytes.size());
    }
    return {std::move(sink.bytes), ok};
}

// ---- generated inputs -------------------------------------------------------

Bytes Run(size_t size, uint8_t byte) { return Bytes(size, byte); }

Bytes Random(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    Bytes out(size);
    for (auto& b : out)
        b = uint8_t(uint32_t(engine()));
    return out;
}

// Words from a small vocabulary with punctuation: repeats at all distances.
Bytes TextLike(size_t size, uint32_t seed)
{
    static const char* const words[] = {"the", "archive", "member", "of", "window", "block", "table", "and",
                                        "distance", "length", "literal", "Huffman", "code", "a", "to",
                                        "compress", "segment", "in", "for", "with", "\n", "tree", "bits"};
    std::mt19937 engine(seed);
    Bytes out;
    while (out.size() < size) {
        const char* word = words[uint32_t(engine()) % std::size(words)];
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
        out.push_back(uint32_t(engine()) % 7 == 0 ? ',' : ' ');
        if (uint32_t(engine()) % 50 == 0) {   // a number breaks the vocabulary now and then
            std::string n = std::to_string(uint32_t(engine()) % 100000);
            out.insert(out.end(), n.begin(), n.end());
        }
    }
    out.resize(size);
    return out;
}

// Random bytes repeated exactly one window later: the only matches are at
// distance 8192.
Bytes WindowRepeat()
{
    Bytes first = Random(lh5::kWindowSize, 11);
    Bytes out = first;
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), first.begin(), first.begin() + 5000);
    return out;
}

// A random pattern repeated: matches far longer than 256 must be cut into
// maximal ones.
Bytes LongMatches()
{
    Bytes pattern = Random(1000, 12);
    Bytes out;
    for (int i = 0; i < 20; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

// Byte k drawn with probability 2^-(k+1): rare literals want codes longer
// than 16 bits before limiting.
Bytes Skewed(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    Bytes out(size);
    for (auto& b : out) {
        uint32_t r = uint32_t(engine()) | (uint32_t(engine()) & 1 ? 0u : 0x80000000u);
        int k = 0;
        while (k < 40 && (r & 1)) {
            r = (r >> 1) | (uint32_t(engine()) & 0x80000000u);
            ++k;
        }
        b = uint8_t(k * 5 + 1);
    }
    return out;
}

// Sections of different kinds: the statistics change, so blocks end.
Bytes Mixed(size_t size)
{
    Bytes out;
    for (uint32_t part = 0; out.size() < size; ++part) {
        Bytes piece;
        switch (part % 4) {
        case 0: piece = TextLike(30000, part); break;
        case 1: piece = Random(9000, part); break;
        case 2: piece = Skewed(20000, part); break;
        default: piece = Run(3000 + part, uint8_t(part)); break;
        }
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(size);
    return out;
}

// Six bits of randomness per byte (like base64): next to no matches, so the
// chunks go out as literals, but their Huffman code must still save a quarter.
Bytes Base64Like(size_t size, uint32_t seed)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 engine(seed);
    Bytes out(size);
    for (auto& b : out)
        b = uint8_t(alphabet[uint32_t(engine()) % 64]);
    return out;
}

// With the small tuning's chunks of 3,000: random bytes (literal-only
// chunks), then repeating text from 6,000 that runs 10 bytes past the chunk
// boundary at 9,000, then random bytes again. The parse of the text chunk ends
// with a match reaching 10 bytes into a chunk that goes out as literals.
Bytes MatchIntoLiteralChunk()
{
    Bytes out = Random(6000, 14);
    std::string text;
    while (text.size() < 3010)
        text += "the member of the archive is written in blocks; ";
    out.insert(out.end(), text.begin(), text.begin() + 3010);
    Bytes rest = Random(6000, 15);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Incompressible and compressible stretches of a few chunks each: chunks
// change between the literal-only path and the parse.
Bytes RandomAndText(size_t size)
{
    Bytes out;
    for (uint32_t part = 0; out.size() < size; ++part) {
        Bytes piece = part % 2 == 0 ? Random(40000 + 777 * part, 30 + part) : TextLike(30000, 40 + part);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(size);
    return out;
}

// Short inputs of random structure and size: tiny blocks, lone symbols,
// single distances and every ending bit phase turn up among them.
Bytes SmallRandomStructure(uint32_t seed)
{
    std::mt19937 engine(seed);
    size_t size = 1 + uint32_t(engine()) % 6000;
    Bytes out;
    while (out.size() < size) {
        size_t piece = 1 + uint32_t(engine()) % 400;
        switch (uint32_t(engine()) % 4) {
        case 0: out.insert(out.end(), piece, uint8_t(engine())); break;
        case 1:
            for (size_t i = 0; i < piece; ++i)
                out.push_back(uint8_t(engine()));
            break;
        case 2:
            if (!out.empty()) {   // copy from earlier, possibly overlapping
                size_t distance = 1 + uint32_t(engine()) % out.size();
                for (size_t i = 0; i < piece; ++i)
                    out.push_back(out[out.size() - distance]);
            }
            break;
        default:
            for (size_t i = 0; i < piece; ++i)
                out.push_back(uint8_t('a' + uint32_t(engine()) % 3));
            break;
        }
    }
    out.resize(size);
    return out;
}

struct Case {
    std::string name;
    std::function<Bytes()> make;
    bool smallTuning = false;
};

std::vector<Case> Cases()
{
    constexpr size_t kSegment = lh5::kDefaultTuning.segmentSize;
    std::vector<Case> cases = {
        {"one_byte", [] { return Bytes{'x'}; }},
        {"two_bytes", [] { return Bytes{'x', 'y'}; }},
        {"three_same", [] { return Run(3, 'z'); }},
        {"run_300", [] { return Run(300, 'A'); }},
        {"run_65536", [] { return Run(65536, 0); }},
        {"run_1M", [] { return Run(1 << 20, 0xFF); }},
        {"random", [] { return Random(20000, 1); }},
        {"text", [] { return TextLike(200000, 2); }},
        {"window_8192", WindowRepeat},
        {"long_matches", LongMatches},
        {"skewed", [] { return Skewed(150000, 3); }},
        {"mixed_many_blocks", [] { return Mixed(400000); }},
        {"text_seg_minus", [] { return TextLike(kSegment - 1, 4); }},
        {"text_seg_exact", [] { return TextLike(kSegment, 5); }},
        {"text_seg_plus", [] { return TextLike(kSegment + 1, 6); }},
        {"text_two_segs_plus", [] { return TextLike(2 * kSegment + 1, 7); }},
        {"blk_tokens_limit", [] { return Random(70000, 8); }},
        {"small_seg_minus", [] { return TextLike(19999, 9); }, true},
        {"small_seg_exact", [] { return TextLike(20000, 10); }, true},
        {"small_seg_plus", [] { return TextLike(20001, 11); }, true},
        {"small_chunk_plus", [] { return TextLike(3001, 12); }, true},
        {"small_many_segs", [] { return Mixed(150003); }, true},
        {"small_random_segs", [] { return Random(61000, 13); }, true},
        {"base64_like", [] { return Base64Like(100000, 17); }},
        {"random_and_text", [] { return RandomAndText(300000); }},
        {"small_match_into_literals", MatchIntoLiteralChunk, true},
        {"small_random_and_text", [] { return RandomAndText(100000); }, true},
    };
    // Runs of 256..300 bytes: the lengths at which one extractor used to lose
    // the last token when the stream ended on a byte boundary.
    for (size_t n = 256; n <= 300; ++n)
        cases.push_back({"run_a_" + std::to_string(n), [n] { return Run(n, 'A'); }});
    for (uint32_t seed = 0; seed < 80; ++seed)
        cases.push_back({"struct_" + std::to_string(seed), [seed] { return SmallRandomStructure(seed); }});
    return cases;
}

// ---- archive and tools -------------------------------------------------------

void AppendMember(Bytes& archive, const std::string& name, const Bytes& original, const Bytes& packed)
{
    MemberHeader header;
    header.method = kMethodLh5;
    header.name = name;
    header.packedSize = uint32_t(packed.size());
    header.originalSize = uint32_t(original.size());
    header.unixTime = 1700000000;
    header.dataCrc = Crc16Update(0, original.data(), original.size());
    Bytes headerBytes;
    ASSERT_EQ(BuildLevel2Header(header, headerBytes), HeaderProblem::None);
    archive.insert(archive.end(), headerBytes.begin(), headerBytes.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
}

bool ToolExists(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct RunResult {
    int status;
    std::string output;
};

RunResult RunCommand(const std::string& command, const std::filesystem::path& logFile)
{
    int status = std::system((command + " >" + logFile.string() + " 2>&1").c_str());
    std::ifstream log(logFile);
    return {status, std::string(std::istreambuf_iterator<char>(log), {})};
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

class Lh5RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lh5test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

TEST_F(Lh5RoundTrip, EveryCaseExtractsIdenticallyInEveryTool)
{
    std::vector<Case> cases = Cases();
    std::vector<Bytes> originals;
    Bytes archive;
    for (const Case& c : cases) {
        originals.push_back(c.make());
        Encoded encoded = Encode(originals.back(), c.smallTuning ? SmallTuning() : lh5::kDefaultTuning);
        ASSERT_TRUE(encoded.ok) << c.name;
        ASSERT_FALSE(encoded.packed.empty()) << c.name;
        AppendMember(archive, c.name, originals.back(), encoded.packed);
    }
    archive.push_back(0);
    const std::filesystem::path archivePath = dir_ / "cases.lzh";
    {
        std::ofstream file(archivePath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    }
    const std::string quoted = "'" + archivePath.string() + "'";

    auto compareExtracted = [&](const std::filesystem::path& folder, const char* tool) {
        for (size_t i = 0; i < cases.size(); ++i) {
            std::filesystem::path file = folder / cases[i].name;
            ASSERT_TRUE(std::filesystem::exists(file)) << tool << " did not extract " << cases[i].name;
            EXPECT_TRUE(ReadFile(file) == originals[i]) << tool << " extracted other bytes for " << cases[i].name;
        }
    };

    int toolsRun = 0;
    if (ToolExists("lhasa")) {
        ++toolsRun;
        RunResult test = RunCommand("lhasa t " + quoted, dir_ / "lhasa-t.log");
        EXPECT_EQ(test.status, 0) << test.output;
        std::filesystem::create_directory(dir_ / "lhasa");
        RunResult extract = RunCommand("cd '" + (dir_ / "lhasa").string() + "' && lhasa xq " + quoted,
                                       dir_ / "lhasa-x.log");
        EXPECT_EQ(extract.status, 0) << extract.output;
        compareExtracted(dir_ / "lhasa", "lhasa");
    }
    if (ToolExists("7zz")) {
        ++toolsRun;
        RunResult test = RunCommand("7zz t " + quoted, dir_ / "7zz-t.log");
        EXPECT_EQ(test.status, 0) << test.output;
        RunResult extract =
            RunCommand("7zz x -y '-o" + (dir_ / "7zz").string() + "' " + quoted, dir_ / "7zz-x.log");
        EXPECT_EQ(extract.status, 0) << extract.output;
        compareExtracted(dir_ / "7zz", "7zz");
    }
    if (ToolExists("jlha")) {
        ++toolsRun;
        // jlha exits with 0 even when a member fails; its output tells.
        RunResult test = RunCommand("jlha t " + quoted, dir_ / "jlha-t.log");
        std::string lower = test.output;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        EXPECT_EQ(lower.find("severe"), std::string::npos) << test.output;
        EXPECT_EQ(lower.find("exception"), std::string::npos) << test.output;
        EXPECT_EQ(lower.find("error"), std::string::npos) << test.output;
        // Its test does not check the data CRC: a member that lost its last
        // tokens still passes. Only extraction shows it.
        std::filesystem::create_directory(dir_ / "jlha");
        RunResult extract = RunCommand("cd '" + (dir_ / "jlha").string() + "' && LC_ALL=C.UTF-8 jlha xy " + quoted,
                                       dir_ / "jlha-x.log");
        EXPECT_EQ(extract.status, 0) << extract.output;
        compareExtracted(dir_ / "jlha", "jlha");
    }
    if (toolsRun == 0)
        GTEST_SKIP() << "no LHA extractor installed (lhasa, 7zz, jlha)";
}

TEST(Lh5Encoder, EmptyInputGivesNoBytes)
{
    Encoded encoded = Encode({}, lh5::kDefaultTuning);
    EXPECT_TRUE(encoded.ok);
    EXPECT_TRUE(encoded.packed.empty());
}

TEST(Lh5Encoder, OutputDependsOnlyOnTheInput)
{
    // Same bytes whatever the chunking of Add, with or without the match
    // finder thread, and on every run.
    Bytes input = Mixed(300000);
    Bytes reference = Encode(input, lh5::kDefaultTuning).packed;
    EXPECT_EQ(Encode(input, lh5::kDefaultTuning).packed, reference);
    EXPECT_EQ(Encode(input, lh5::kDefaultTuning, UINT64_MAX, 1).packed, reference);
    EXPECT_EQ(Encode(input, lh5::kDefaultTuning, UINT64_MAX, 7777).packed, reference);
    lh5::Tuning serial = lh5::kDefaultTuning;
    serial.pipeline = false;
    EXPECT_EQ(Encode(input, serial).packed, reference);

    // The same with chunks that skip the parse among those that do not.
    Bytes mixed = RandomAndText(400000);
    Bytes mixedReference = Encode(mixed, lh5::kDefaultTuning).packed;
    EXPECT_EQ(Encode(mixed, lh5::kDefaultTuning, UINT64_MAX, 5000).packed, mixedReference);
    EXPECT_EQ(Encode(mixed, serial).packed, mixedReference);
}

TEST(Lh5Encoder, RepeatFreeChunksStillGetAHuffmanCode)
{
    // Chunks without matches go out as literals; their code must still use
    // the skewed byte counts (6 bits of 8), or such files would be stored.
    Bytes input = Base64Like(200000, 18);
    Encoded encoded = Encode(input, lh5::kDefaultTuning);
    ASSERT_TRUE(encoded.ok);
    EXPECT_LT(encoded.packed.size(), input.size() * 77 / 100);

    // The probe changes no byte of the output of data that has matches, and
    // on data without any only skips work: the parse finds nothing to gain.
    lh5::Tuning noProbe = lh5::kDefaultTuning;
    noProbe.literalOnlyPermille = 0;
    Bytes text = TextLike(100000, 19);
    EXPECT_EQ(Encode(text, lh5::kDefaultTuning).packed, Encode(text, noProbe).packed);
    Encoded probed = Encode(input, lh5::kDefaultTuning), parsed = Encode(input, noProbe);
    EXPECT_LE(probed.packed.size(), parsed.packed.size() + parsed.packed.size() / 200);
}

TEST(Lh5Encoder, OutputLimitStopsEarlyAndReportsFailure)
{
    Bytes random = Random(300000, 21);
    VectorSink sink;
    Lh5Encoder encoder(sink, 1000);
    bool ok = true;
    for (size_t offset = 0; ok && offset < random.size(); offset += 65536)
        ok = encoder.Add(random.data() + offset, std::min<size_t>(65536, random.size() - offset));
    EXPECT_FALSE(ok && encoder.Finish());
    EXPECT_LT(sink.bytes.size(), 1000u);

    // The limit is exclusive: the exact packed size fails, one more passes.
    Bytes text = TextLike(50000, 22);
    Encoded free = Encode(text, lh5::kDefaultTuning);
    ASSERT_TRUE(free.ok);
    Encoded exact = Encode(text, lh5::kDefaultTuning, free.packed.size());
    EXPECT_FALSE(exact.ok);
    EXPECT_LT(exact.packed.size(), free.packed.size());
    Encoded roomy = Encode(text, lh5::kDefaultTuning, free.packed.size() + 1);
    EXPECT_TRUE(roomy.ok);
    EXPECT_EQ(roomy.packed, free.packed);
}

}  // namespace
}  // namespace lha
