// The formula set end to end: the reference server builds and enciphers it, the client
// downloads, deciphers, saves and reloads it; and the files and replies that must not
// be taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "formula/FormulaCipher.h"
#include "formula/FormulaDocument.h"
#include "formula/FormulaDownload.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaSetSource.h"
#include "formula/StoredFormulaSet.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "platform/Trace.h"
#include "server/formulas/FormulaHandler.h"
#include "support/LoopbackServer.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;

// Traces are what these tests read to see that a failure says why.
const bool kTraceOn = setenv("OSTREL_TRACE", "1", 1) == 0;

// The default formula set in the source tree. Each fixture works on a copy, so tests can edit
// files and file times freely.
const fs::path kDefaultSet = fs::path(OSTREL_SOURCE_DIR) / "data" / "formulas";

// Each test gets a fresh mkdtemp root holding a copy of the set under formulas/ and the
// formula.dat path the client reads and writes. Each test wires the loopback server with its own
// handlers. The destructor removes the root, so no file outlives its test.
class FormulaDownloadTest : public ::testing::Test {
 protected:
  FormulaDownloadTest() {
    char pattern[] = "/tmp/ostrel-fdown-XXXXXX";
    root = mkdtemp(pattern);
    setDir = root / "formulas";
    fs::copy(kDefaultSet, setDir, fs::copy_options::recursive);
    formulaDat = (root / "formula.dat").string();
  }
  ~FormulaDownloadTest() override { fs::remove_all(root); }

  // A missing or unreadable file yields an empty vector, so a comparison with saved bytes fails
  // instead of throwing.
  std::vector<std::uint8_t> fileBytes() const { return readWholeFile(formulaDat).value_or(std::vector<std::uint8_t>{}); }

  // formula.dat holding a document enciphered with the given key.
  void writeFormulaDat(const std::vector<std::uint8_t>& document, std::string_view key) {
    // The file is an 8-byte header followed by the enciphered document. Only byte 4 is set, so on
    // a little-endian host the 32-bit field at offset 4, which the round-trip test compares with
    // the set version, reads 1.
    std::vector<std::uint8_t> bytes(8, 0);
    bytes[4] = 1;
    auto enciphered = document;
    // rc4Apply works in place and the same call deciphers, so a file made with the wrong key only
    // turns into noise and no error is raised.
    rc4Apply(key, enciphered.data(), enciphered.size());
    bytes.insert(bytes.end(), enciphered.begin(), enciphered.end());
    ASSERT_TRUE(writeWholeFile(formulaDat, bytes.data(), bytes.size()));
  }

  fs::path root, setDir;
  std::string formulaDat;
  LoopbackServer server;
};

TEST_F(FormulaDownloadTest, DownloadsSavesReloadsAndThenHearsNothingNew) {
  ASSERT_TRUE(kTraceOn && server.started());
  ASSERT_TRUE(installFormulaHandler(server.server(), setDir.string(), formulaKey()));
  QuoteService service(LoopbackServer::host(), server.port(), 1);

  FormulaDownload download(formulaDat);
  // With no formula.dat yet, loading fails and the client has to download.
  EXPECT_FALSE(download.loadFormulas());  // no file yet: start-up downloads
  ASSERT_TRUE(download.updateFormulas(service));
  const std::uint32_t version = formulaSetVersion(setDir.string());
  EXPECT_EQ(download.version(), version);

  const auto saved = fileBytes();
  ASSERT_GT(saved.size(), 8u);
  std::uint32_t end = 0;
  // The header stores the downloaded set version at offset 4.
  std::memcpy(&end, saved.data() + 4, 4);
  EXPECT_EQ(end, version);
  // On disk the document exists only enciphered.
  EXPECT_FALSE(saved[8] == 0xFF && saved[9] == 0xFE);

  // A second client reading only the file must get the same document and version without asking
  // the server.
  FormulaDownload fresh(formulaDat);
  ASSERT_TRUE(fresh.loadFormulas());
  EXPECT_EQ(fresh.document(), download.document());
  EXPECT_EQ(fresh.version(), version);
  FormulaLibrary library;
  ASSERT_TRUE(library.reload(fresh.document()));
  {
    // The hold keeps a concurrent reload from freeing the definitions while the pointers from
    // findByName are read.
    FormulaLibraryHold hold(library);
    ASSERT_NE(library.findByName(u"MACD"), nullptr);
    EXPECT_EQ(library.findByName(u"MACD")->text, u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,M);MACD:(DIF-DEA)*2,COLORSTICK;");
    EXPECT_NE(library.findByName(u"ZYNT"), nullptr);
  }

  ::testing::internal::CaptureStderr();
  // Asking again at the current version gets nothing. The update reports false, the client prints
  // its fixed no-update trace, and the file and document stay byte for byte the same.
  EXPECT_FALSE(fresh.updateFormulas(service));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("无需更新"), std::string::npos) << said;
  EXPECT_EQ(fileBytes(), saved);
  EXPECT_EQ(fresh.document(), download.document());

  // An edited set is a newer version.
  const auto edited = setDir / "1-common" / "101-MACD.fml";
  // The offered version follows the set's file times: moving one file 100 seconds later raises it
  // by exactly 100.
  fs::last_write_time(edited, fs::last_write_time(edited) + std::chrono::seconds(100));
  ASSERT_TRUE(fresh.updateFormulas(service));
  EXPECT_EQ(fresh.version(), version + 100);
}

TEST_F(FormulaDownloadTest, UnreadableFilesLeaveAnEmptyLibraryAndSayWhy) {
  ASSERT_TRUE(kTraceOn);
  auto set = loadFormulaSet(setDir.string());
  ASSERT_TRUE(set);
  const auto document = buildFormulaDocument(set->groups);
  struct Case {
    const char* what;
    std::function<void()> write;
    const char* trace;
  };
  // Each case writes a bad formula.dat. Loading must fail, the library must stay empty and the
  // version at 0, and stderr must carry the case's reason.
  const Case cases[] = {
      {"wrong key", [&] { writeFormulaDat(document, std::string(kFormulaKeyLength, 'x')); }, "wrong key"},
      {"truncated document",
       [&] {
         writeFormulaDat(document, formulaKey());
         // Half the document's length is kept after the header, so deciphering succeeds but the
         // XML stops partway.
         fs::resize_file(formulaDat, 8 + document.size() / 2);
       },
       "malformed XML"},
      {"shorter than its header", [&] { ASSERT_TRUE(writeWholeFile(formulaDat, "\1\0\0\0\2", 5)); }, "header"},
      {"missing", [&] { fs::remove(formulaDat); }, "cannot read"},
  };
  for (const auto& c : cases) {
    c.write();
    FormulaDownload download(formulaDat);
    FormulaLibrary library;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(download.loadFormulas()) << c.what;
    EXPECT_FALSE(library.reload(download.document())) << c.what;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.trace), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(download.version(), 0u) << c.what;  // the next download asks for everything
    EXPECT_EQ(library.size(), 0u) << c.what;
  }
}

TEST_F(FormulaDownloadTest, AnUnreadableReplyKeepsTheFileAndTheDocument) {
  ASSERT_TRUE(installFormulaHandler(server.server(), setDir.string(), formulaKey()));
  QuoteService service(LoopbackServer::host(), server.port(), 1);
  FormulaDownload download(formulaDat);
  ASSERT_TRUE(download.updateFormulas(service));
  const auto saved = fileBytes();
  const auto document = download.document();

  // Each reply echoes the request's begin and offers end + 1, with a body the client cannot use. A
  // refused update must leave the saved file and the document in memory untouched.
  const std::vector<std::pair<const char*, QuoteServer::Handler>> hostile = {
      {"other key", [&](const RequestHeader& r) {
         auto set = loadFormulaSet(setDir.string());
         // Same layout but a different 61-character key, so only the deciphered content can show
         // it is wrong.
         return std::optional(QuoteReply::plain(r.begin, r.end + 1, encipherFormulaSet(*set, std::string(61, 'q'))));
       }},
      {"plain text", [](const RequestHeader& r) {
         return std::optional(QuoteReply::plain(r.begin, r.end + 1, {'<', 't', 'e', 'c', 'h', '/', '>'}));
       }},
      {"empty document", [](const RequestHeader& r) { return std::optional(QuoteReply::plain(r.begin, r.end + 1, {})); }},
  };
  for (const auto& [what, handler] : hostile) {
    server.server().setHandler(REQ_FORMULAS, handler);
    EXPECT_FALSE(download.updateFormulas(service)) << what;
    EXPECT_EQ(fileBytes(), saved) << what;
    EXPECT_EQ(download.document(), document) << what;
  }
  // The raw handler closes the connection after 100 of the 400 bytes it sends. A cut transfer must
  // not touch the file either.
  server.server().setRawHandler(REQ_FORMULAS, testing::misbehave::closeMidBody(std::vector<std::uint8_t>(400, 7), 100));
  EXPECT_FALSE(download.updateFormulas(service));
  EXPECT_EQ(fileBytes(), saved);
}

TEST_F(FormulaDownloadTest, ServerAnswersByVersionAndSurvivesABrokenSet) {
  ASSERT_TRUE(installFormulaHandler(server.server(), setDir.string(), formulaKey()));
  QuoteService service(LoopbackServer::host(), server.port(), 1);
  const std::uint32_t version = formulaSetVersion(setDir.string());
  ByteBuffer payload;
  // The server answers only a begin older than its current version. The payload then starts with
  // that begin, followed by the current version.
  EXPECT_FALSE(service.request(REQ_FORMULAS, 0, version, version + 10, payload));
  EXPECT_FALSE(service.request(REQ_FORMULAS, 0, version + 1, version + 10, payload));
  ASSERT_TRUE(service.request(REQ_FORMULAS, 0, version - 1, version + 10, payload));
  EXPECT_EQ(payload.u32At(0), version - 1);
  EXPECT_EQ(payload.u32At(4), version);

  // A broken edit keeps the last good set on offer.
  const auto broken = setDir / "1-common" / "999-BROKEN.fml";
  ASSERT_TRUE(writeWholeFile(broken.string(), "id: x\n", 6));
  // The file is dated after the set folder. The server traces the file that fails to parse and
  // keeps offering the last good version.
  fs::last_write_time(broken, fs::last_write_time(setDir) + std::chrono::seconds(50));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(service.request(REQ_FORMULAS, 0, 0, version + 10, payload));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("999-BROKEN.fml"), std::string::npos) << said;
  EXPECT_EQ(payload.u32At(4), version);

  LoopbackServer other;
  ::testing::internal::CaptureStderr();
  // No set in that folder means no handler is installed, so requests to that server fail.
  EXPECT_FALSE(installFormulaHandler(other.server(), (root / "nowhere").string(), formulaKey()));
  ::testing::internal::GetCapturedStderr();
  QuoteService otherService(LoopbackServer::host(), other.port(), 1);
  EXPECT_FALSE(otherService.request(REQ_FORMULAS, 0, 0, 10, payload));
}

// The store's formula set in the start-up order: load, download when that failed; a
// later download that brings nothing leaves the process-wide library alone.
TEST_F(FormulaDownloadTest, TheStoresFormulaSetFillsTheLibrary) {
  ASSERT_TRUE(installFormulaHandler(server.server(), setDir.string(), formulaKey()));
  QuoteService service(LoopbackServer::host(), server.port(), 1);
  // DataTree's formula path under the root is the fixture's formula.dat, which the exists check
  // below relies on.
  const std::string path = DataTree(root.string()).formulaPath();
  FormulaLibrary* library = formulaLibrary();
  ASSERT_NE(library, nullptr);
  {
    StoredFormulaSet set(path);
    EXPECT_FALSE(set.load());
    ASSERT_TRUE(set.update(service));
    EXPECT_TRUE(fs::exists(formulaDat));
    // The update fills the process-wide library, not only the file.
    EXPECT_NE(library->idByDisplayName(u"庄影难逃"), 0);
    const auto order = library->order();
    EXPECT_FALSE(set.update(service));
    EXPECT_EQ(library->order(), order);
  }
  const auto order = library->order();
  // With the process object destroyed, the order checked after load can come only from what load
  // reads back from disk. The second destroy leaves no library behind for later tests.
  ProcessObject<FormulaLibrary>::destroy();
  StoredFormulaSet again(path);
  EXPECT_TRUE(again.load());
  EXPECT_EQ(formulaLibrary()->order(), order);
  ProcessObject<FormulaLibrary>::destroy();
}

// The set is looked for as a formulas folder beside Skin, in the parent of the program folder.
// Skin alone finds nothing.
TEST_F(FormulaDownloadTest, FindsTheSetBesideTheSkinFolder) {
  const std::string program = (root / "build" / "src" / "server").string() + "/";
  fs::create_directories(program);
  fs::create_directories(root / "build" / "src" / "Skin" / "Default");
  EXPECT_EQ(findFormulaSetDirectory(program), "");  // no set beside the skin: none found
  fs::create_directories(root / "build" / "src" / "formulas");
  EXPECT_EQ(findFormulaSetDirectory(program), (root / "build" / "src" / "formulas").string());
}

}  // namespace
}  // namespace ostrel
