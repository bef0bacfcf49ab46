// Round trips of the -lh5-, -lh6- and -lh7- encoder through independent
// extractors (lhasa, 7-Zip, jlha, unar): every generated input is encoded,
// wrapped in one archive per method and tested and extracted by each tool
// that is installed; extracted bytes must equal the input.
//
// unar (Debian's build) fails a member whose last code starts fewer bits
// before the end of the data than it looks ahead; of the small members below
// about one in eight did before the encoder gave such a last token a block of
// its own.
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
#include "Lh5Decoder.h"
#include "Lh5Encoder.h"
#include "Lh5Format.h"
#include "Lh5Inputs.h"

namespace lha {
namespace {

using namespace testdata;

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
    tuning.pipelineMinChunks = 2;
    return tuning;
}

struct Encoded {
    Bytes packed;
    bool ok;
};

Encoded Encode(const Bytes& input, const lh5::Tuning& tuning, uint64_t limit = UINT64_MAX, size_t piece = 256 * 1024,
               lh5::EncoderSpares* spares = nullptr, PackMethod method = PackMethod::Lh5)
{
    VectorSink sink;
    Lh5Encoder encoder(sink, limit, tuning, spares, method);
    bool ok = true;
    for (size_t offset = 0; ok && offset < input.size(); offset += piece)
        ok = encoder.Add(input.data() + offset, std::min(piece, input.size() - offset));
    ok = ok && encoder.Finish();
    if (ok) {
        EXPECT_EQ(encoder.PackedSize(), sink.bytes.size());
    }
    return {std::move(sink.bytes), ok};
}

// ---- inputs for the encoder's own paths -------------------------------------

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

// Pieces of text and of base64-like bytes by turns: chunks whose tables
// differ enough that each is best in a block of its own.
Bytes TextAndBase64(uint32_t pieces, size_t pieceSize)
{
    Bytes out;
    for (uint32_t i = 0; i < pieces; ++i) {
        Bytes piece = i % 2 == 0 ? TextLike(pieceSize, 60 + i) : Base64Like(pieceSize, 60 + i);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// Base64-like bytes whose second half repeats the first from `distance`
// bytes back, with every 64th byte changed: matches that only a window of
// that size reaches. (Not random bytes: chunks of those go out as literals,
// unindexed, and nothing matches into them.)
Bytes FarRepeat(size_t distance, uint32_t seed)
{
    Bytes out = Base64Like(distance, seed);
    for (size_t i = 0; i < distance; ++i)
        out.push_back(i % 64 == 63 ? uint8_t(out[i] + 1) : out[i]);
    return out;
}

// The shared cases plus those that cross the encoder's literal-only path
// and the reach of the larger windows.
std::vector<Case> EncoderCases()
{
    std::vector<Case> cases = Cases();
    cases.push_back({"far_8192", [] { return FarRepeat(8192, 28); }});
    cases.push_back({"text_small_member_limit", [] { return TextLike(lh5::kSmallMemberSize, 29); }});
    cases.push_back({"text_past_small_limit", [] { return TextLike(lh5::kSmallMemberSize + 1, 30); }});
    cases.push_back({"far_20000", [] { return FarRepeat(20000, 23); }});
    cases.push_back({"far_32768", [] { return FarRepeat(32768, 24); }});
    cases.push_back({"far_65535", [] { return FarRepeat(65535, 25); }});
    cases.push_back({"far_65536", [] { return FarRepeat(65536, 26); }});
    cases.push_back({"small_far_segs", [] { return FarRepeat(40000, 27); }, true});
    cases.push_back({"base64_like", [] { return Base64Like(100000, 17); }});
    cases.push_back({"random_and_text", [] { return RandomAndText(300000); }});
    cases.push_back({"small_match_into_literals", MatchIntoLiteralChunk, true});
    cases.push_back({"small_random_and_text", [] { return RandomAndText(100000); }, true});
    return cases;
}

// ---- archive and tools -------------------------------------------------------

void AppendMember(Bytes& archive, const std::string& name, const Bytes& original, const Bytes& packed,
                  PackMethod method)
{
    MemberHeader header;
    header.method = MethodId(method);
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

StreamMethod StreamOf(PackMethod method)
{
    return method == PackMethod::Lh7   ? StreamMethod::Lh7
           : method == PackMethod::Lh6 ? StreamMethod::Lh6
                                       : StreamMethod::Lh5;
}

Bytes Decode(const Bytes& packed, size_t originalSize, PackMethod method, Lh5Decoder::Result& result)
{
    MemoryByteSource source(packed.data(), packed.size());
    VectorSink sink;
    result = Lh5Decoder(StreamOf(method)).Decode(source, packed.size(), originalSize, sink);
    return std::move(sink.bytes);
}

constexpr PackMethod kMethods[] = {PackMethod::Lh5, PackMethod::Lh6, PackMethod::Lh7};

class Lh5RoundTrip : public ::testing::TestWithParam<PackMethod> {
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

TEST_P(Lh5RoundTrip, EveryCaseExtractsIdenticallyInEveryTool)
{
    const PackMethod method = GetParam();
    std::vector<Case> cases = EncoderCases();
    std::vector<Bytes> originals;
    Bytes archive;
    for (const Case& c : cases) {
        originals.push_back(c.make());
        // Each case as the library packs a member of its size (small ones
        // take another finder), unless it is there for the small knobs.
        const lh5::Tuning& tuning =
            c.smallTuning ? SmallTuning() : lh5::TuningFor(FormatOf(method), originals.back().size());
        Encoded encoded = Encode(originals.back(), tuning, UINT64_MAX, 256 * 1024, nullptr, method);
        ASSERT_TRUE(encoded.ok) << c.name;
        ASSERT_FALSE(encoded.packed.empty()) << c.name;
        Lh5Decoder::Result result;
        EXPECT_TRUE(Decode(encoded.packed, originals.back().size(), method, result) == originals.back())
            << c.name << ": " << Lh5ResultText(result);
        AppendMember(archive, c.name, originals.back(), encoded.packed, method);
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
        RunResult extract =
            RunCommand("cd '" + (dir_ / "lhasa").string() + "' && lhasa xq " + quoted, dir_ / "lhasa-x.log");
        EXPECT_EQ(extract.status, 0) << extract.output;
        compareExtracted(dir_ / "lhasa", "lhasa");
    }
    if (ToolExists("7zz")) {
        ++toolsRun;
        RunResult test = RunCommand("7zz t " + quoted, dir_ / "7zz-t.log");
        EXPECT_EQ(test.status, 0) << test.output;
        RunResult extract = RunCommand("7zz x -y '-o" + (dir_ / "7zz").string() + "' " + quoted, dir_ / "7zz-x.log");
        EXPECT_EQ(extract.status, 0) << extract.output;
        compareExtracted(dir_ / "7zz", "7zz");
    }
    if (ToolExists("jlha")) {
        ++toolsRun;
        // jlha exits with 0 even when a member fails; its output tells.
        RunResult test = RunCommand("jlha t " + quoted, dir_ / "jlha-t.log");
        std::string lower = test.output;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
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
    if (ToolExists("unar")) {
        ++toolsRun;
        // It says "Unpacking failed!" and leaves a file of 0 bytes; the
        // comparison shows which member.
        RunResult extract =
            RunCommand("HOME='" + dir_.string() + "' unar -q -D -f -o '" + (dir_ / "unar").string() + "' " + quoted, dir_ / "unar-x.log");
        EXPECT_EQ(extract.status, 0) << extract.output;
        compareExtracted(dir_ / "unar", "unar");
    }
    if (toolsRun == 0)
        GTEST_SKIP() << "no LHA extractor installed (lhasa, 7zz, jlha, unar)";
}

INSTANTIATE_TEST_SUITE_P(Methods, Lh5RoundTrip, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<PackMethod>& info) {
                             return std::string(MethodId(info.param)).substr(1, 3);
                         });

TEST(Lh5Encoder, LargerWindowsReachFartherAndAreSmaller)
{
    // A repeat 20,000 bytes back is out of -lh5-'s reach, inside the others';
    // one 40,000 back only -lh7- reaches. The larger window must pay off.
    auto size = [](const Bytes& input, PackMethod method) {
        return Encode(input, lh5::kDefaultTuning, UINT64_MAX, 256 * 1024, nullptr, method).packed.size();
    };
    const Bytes near = FarRepeat(20000, 31), far = FarRepeat(40000, 32);
    EXPECT_LT(size(near, PackMethod::Lh6), size(near, PackMethod::Lh5) * 6 / 10);
    EXPECT_LT(size(near, PackMethod::Lh7), size(near, PackMethod::Lh5) * 6 / 10);
    EXPECT_LT(size(far, PackMethod::Lh7), size(far, PackMethod::Lh6) * 6 / 10);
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

TEST(Lh5Encoder, OutputDoesNotDependOnTheSegmentThreads)
{
    // A member of many segments (cuts every 20,000 bytes) comes out the same
    // whether its segments run one at a time or several side by side, with or
    // without their finder threads, and whatever pieces Add is given, for
    // every window (the larger ones reach across more than one cut).
    Bytes input = RandomAndText(300000);
    Bytes far = FarRepeat(90000, 33);
    input.insert(input.end(), far.begin(), far.end());
    for (PackMethod method : kMethods) {
        lh5::Tuning one = SmallTuning();
        one.segmentThreads = 1;
        one.pipeline = false;
        Bytes reference = Encode(input, one, UINT64_MAX, 256 * 1024, nullptr, method).packed;
        ASSERT_FALSE(reference.empty());
        for (uint32_t threads : {1u, 2u, 3u, 4u, 7u}) {
            for (bool pipeline : {false, true}) {
                lh5::Tuning tuning = SmallTuning();
                tuning.segmentThreads = threads;
                tuning.pipeline = pipeline;
                EXPECT_TRUE(Encode(input, tuning, UINT64_MAX, 256 * 1024, nullptr, method).packed == reference)
                    << MethodId(method) << ", " << threads << " threads, pipeline " << pipeline;
                EXPECT_TRUE(Encode(input, tuning, UINT64_MAX, 4099, nullptr, method).packed == reference)
                    << MethodId(method) << ", " << threads << " threads, pipeline " << pipeline << ", pieces of 4099";
            }
        }
    }
}

TEST(Lh5Encoder, ReusedSparesChangeNoByte)
{
    // Encoders that follow one another on a thread share compressors and
    // buffers; whatever the previous member left in them (a last block kept
    // back, a member given up on, other knobs), the next output is as if fresh.
    struct Step {
        const char* what;
        Bytes input;
        lh5::Tuning tuning;
        uint64_t limit;
    };
    const lh5::Tuning small = SmallTuning();
    const std::vector<Step> steps = {
        {"mixed, many segments", Mixed(90000), small, UINT64_MAX},
        {"text and base64 by turns", TextAndBase64(20, 3000), small, UINT64_MAX},
        {"given up on", Mixed(90000), small, 1000},
        {"noise", Base64Like(40000, 8), small, UINT64_MAX},
        {"text, default knobs", TextLike(60000, 9), lh5::kDefaultTuning, UINT64_MAX},
        {"text after other knobs", TextLike(60000, 10), small, UINT64_MAX},
        {"a small member's knobs", TextLike(20000, 11), lh5::kSmallMemberTuning, UINT64_MAX},
        {"a large member after it", TextLike(60000, 12), lh5::kDefaultTuning, UINT64_MAX},
        {"a small member again", TextLike(20000, 13), lh5::kSmallMemberTuning, UINT64_MAX},
    };
    // Each step in each method in turn: a compressor of another window or
    // knobs is not reused, and is kept for when they come again.
    lh5::EncoderSpares spares;
    size_t kept = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            for (PackMethod method : kMethods) {
                Encoded reused = Encode(step.input, step.tuning, step.limit, 256 * 1024, &spares, method);
                Encoded fresh = Encode(step.input, step.tuning, step.limit, 256 * 1024, nullptr, method);
                EXPECT_EQ(fresh.ok, reused.ok) << step.what << MethodId(method);
                if (fresh.ok)
                    EXPECT_TRUE(fresh.packed == reused.packed) << step.what << MethodId(method);
            }
        }
        // The same members again need no new compressor: the spares do not
        // grow with the number of members.
        if (round == 0)
            kept = spares.compressors.size();
        else
            EXPECT_EQ(spares.compressors.size(), kept);
    }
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
