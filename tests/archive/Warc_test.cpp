// The WARC records as the writer writes them and the reader that verify uses reads them:
// digests in the form the tools compare, payloads without chunked framing, gzip members
// one by one, and files that a kill or a damage cut or changed.

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestFiles.h"
#include "archive/WarcDigest.h"
#include "archive/WarcReader.h"
#include "archive/WarcWriter.h"

namespace {

TEST(WarcDigestTest, IsBase32OfSHA1) {
  EXPECT_EQ(WarcSHA1(""), "sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ");
  EXPECT_EQ(WarcSHA1("abc"), "sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
}

TEST(WarcDigestTest, PayloadLosesTheChunkedFramingOnly) {
  const struct {
    const char* Name;
    std::string Message;
    std::string Payload;
  } cases[] = {
      {"Plain", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", "abc"},
      {"Chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n",
       "abcde"},
      {"ChunkedLetterCase",
       "HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, Chunked\r\n\r\n1\r\n\x1f\r\n0\r\n\r\n", "\x1f"},
      {"ChunksCutShort", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n9\r\nde",
       "abc"},
      {"ContentCodingStays", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b",
       "\x1f\x8b"},
      {"EmptyBody", "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n", ""},
      {"NoHead", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HTTPPayload(c.Message), c.Payload) << c.Name;
}

class WarcFile : public testing::Test {
 protected:
  // A warcinfo and two exchanges, the second with bytes of every value.
  void SetUp() override {
    TWarcWriter writer(Path);
    writer.WriteInfo({"NAVEKO test", "T1", "Server", "http://h/kvr/?vid=1", 10, 2, 1});
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    for (const std::string& body : {std::string("text"), binary})
      writer.WriteExchange({"http://h/a", "127.0.0.1", std::chrono::system_clock::now(),
                            "GET /a HTTP/1.1\r\nHost: h\r\n\r\n",
                            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body});
    writer.Close();
    Bytes = ReadFile(Path);
  }

  TTempFolder Folder;
  std::string Path = Folder.Dir() + "a.warc.gz";
  std::string Bytes;
};

TEST_F(WarcFile, ReadsBackWhatWasWritten) {
  const std::vector<TWarcReadRecord> records = ReadWarcRecords(Bytes);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].Field("WARC-Type"), "warcinfo");
  EXPECT_NE(records[0].Block.find("filter-layout: 2\r\n"), std::string::npos);
  for (size_t i = 1; i < records.size(); ++i) {
    const TWarcReadRecord& r = records[i];
    EXPECT_EQ(r.Field("WARC-Type"), i % 2 ? "request" : "response");
    EXPECT_EQ(r.Field("warc-warcinfo-id"), records[0].Field("WARC-Record-ID"));
    EXPECT_EQ(r.Field("WARC-Block-Digest"), WarcSHA1(r.Block));
    EXPECT_EQ(r.Number, static_cast<int>(i) + 1);
    EXPECT_EQ(r.Field("WARC-Record-ID").size(), std::string("<urn:uuid:>").size() + 36);
  }
  EXPECT_EQ(records[2].Field("WARC-Concurrent-To"), records[1].Field("WARC-Record-ID"));
  EXPECT_EQ(records[4].Block.substr(records[4].Block.size() - 256, 3), std::string("\0\1\2", 3));
  EXPECT_EQ(records.back().End, static_cast<long long>(Bytes.size()));
  // Uncompressed records read the same.
  std::string plain;
  for (const TWarcReadRecord& r : records) plain += r.Serialize();
  EXPECT_EQ(ReadWarcRecords(plain).size(), records.size());
}

// A file cut inside a member, or with a byte flipped: the reader names the record and its
// offset; read as a kill left it, the records before it.
TEST_F(WarcFile, NamesTheRecordThatCannotBeRead) {
  const std::vector<TWarcReadRecord> whole = ReadWarcRecords(Bytes);
  const long long third = whole[2].Offset;
  std::string flipped = Bytes;
  flipped[third + (whole[2].End - third) / 2] ^= 0x10;
  for (const std::string& damaged : {Bytes.substr(0, whole[2].End - 5), flipped}) {
    try {
      ReadWarcRecords(damaged);
      ADD_FAILURE() << "read a damaged file";
    } catch (const EBadWarc& e) {
      EXPECT_NE(e.Message.find(" 3 "), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(std::to_string(third)), std::string::npos) << e.Message;
    }
    EXPECT_EQ(ReadWarcRecords(damaged, TWarcEnd::CutOff).size(), 2u);
  }
  EXPECT_THROW(ReadWarcFile(Folder.Dir() + "none.warc.gz"), EBadWarc);
}

}  // namespace
