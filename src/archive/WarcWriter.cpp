/*
 * Builds WARC records and appends each to the file as a compressed member. The public write
 * methods fill in a record's fields and hand it to Append, which serializes, compresses, writes
 * and flushes it. They share FInfoID: WriteInfo sets it, or WriteRecord when given a warcinfo
 * record, and later records refer to it, so the warcinfo has to come first. Close comes last, as
 * Append needs the open stream.
 */
#include "archive/WarcWriter.h"

#include <sodium.h>
#include <zlib.h>

#include <cerrno>

#include "archive/WarcDigest.h"
#include "config/NVKResourceString.h"
#include "config/NVKSysUtils.h"
#include "config/NVKTextCodec.h"

std::string NewWarcRecordID() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
  // binary 10: 0xB7 turns into 0x47, and 0xFF into 0xBF.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  static const char digits[] = "0123456789abcdef";
  std::string id = "urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += digits[bytes[i] >> 4];
    id += digits[bytes[i] & 15];
  }
  return id;
}

std::string WarcDate(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  // UTC, as the "Z" in the text states; fractions of a second are not written.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string GzipMember(const std::string& bytes) {
  z_stream stream{};
  // 16 + 15 window bits: a gzip header and trailer around the deflate data.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw Exception("zlib: deflateInit2");
  // deflateBound gives the largest size the output can take, so a single deflate call with
  // Z_FINISH is enough. The string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // Tested after deflateEnd, so that zlib's state is released before the throw.
  if (result != Z_STREAM_END) throw Exception("zlib: deflate");
  return out;
}

TWarcWriter::TWarcWriter(const std::string& path) : FPath(path) {
  // Mode "ab" keeps the records already in the file and adds after them. The name is converted for
  // the file system, while messages keep the CP932 path.
  FStream = std::fopen(CP932ToUTF8(path).c_str(), "ab");
  if (!FStream) throw Exception(FormatS(SFCreateError, path, SysErrorMessage(errno)));
}

// A failure to close goes unreported here; call Close first to learn of it.
TWarcWriter::~TWarcWriter() {
  if (FStream) std::fclose(FStream);
}

// The member is complete in memory before the first byte is written. The flush hands it to the
// system, so it outlives the process being killed.
void TWarcWriter::Append(const TWarcRecord& record) {
  const std::string member = GzipMember(record.Serialize());
  if (std::fwrite(member.data(), 1, member.size(), FStream) != member.size() ||
      std::fflush(FStream) != 0)
    throw Exception(FormatS(SWarcWriteError, FPath, SysErrorMessage(errno)));
}

void TWarcWriter::WriteInfo(const TWarcInfo& info) {
  TWarcRecord record;
  FInfoID = NewWarcRecordID();
  // The block is text in UTF-8, so the CP932 values are converted. It must be filled before the
  // fields below, because its digest is one of them.
  record.Block = "software: " + info.Software + "\r\nformat: WARC File Format 1.1\r\n" +
                 // The ISO 28500 draft that WARC readers have long been pointed at.
                 "conformsTo: http://bibnum.bnf.fr/WARC/WARC_ISO_28500_version1-1_latestdraft.pdf"
                 "\r\n" +
                 "server-id: " + CP932ToUTF8(info.ServerID) + "\r\n" +
                 "server-name: " + CP932ToUTF8(info.ServerName) + "\r\n" +
                 "village-url: " + CP932ToUTF8(info.VillageURL) + "\r\n" +
                 "download-interval: " + std::to_string(info.DownloadInterval) + "\r\n" +
                 "filter-layout: " + std::to_string(info.FilterLayout) + "\r\n" +
                 "complete-archive: " + std::to_string(info.CompleteArchive) + "\r\n";
  record.Fields = {{"WARC-Type", "warcinfo"},
                   {"WARC-Record-ID", "<" + FInfoID + ">"},
                   {"WARC-Date", WarcDate(std::chrono::system_clock::now())},
                   {"WARC-Filename", "naveko-village.warc.gz"},
                   {"Content-Type", "application/warc-fields"},
                   {"WARC-Block-Digest", WarcSHA1(record.Block)}};
  Append(record);
}

void TWarcWriter::WriteExchange(const TWarcExchange& exchange) {
  // Both IDs are made before either record, because each names the other in WARC-Concurrent-To.
  const std::string requestID = NewWarcRecordID();
  const std::string responseID = NewWarcRecordID();
  // One date for both records: the moment the request was sent.
  const std::string date = WarcDate(exchange.Sent);
  const auto record = [&](const char* type, const std::string& id, const std::string& other,
                          const std::string& block) {
    TWarcRecord r;
    r.Fields = {{"WARC-Type", type},
                {"WARC-Record-ID", "<" + id + ">"},
                {"WARC-Date", date},
                {"WARC-Target-URI", exchange.TargetURI}};
    if (!exchange.IPAddress.empty()) r.Fields.emplace_back("WARC-IP-Address", exchange.IPAddress);
    r.Fields.emplace_back("WARC-Concurrent-To", "<" + other + ">");
    if (!FInfoID.empty()) r.Fields.emplace_back("WARC-Warcinfo-ID", "<" + FInfoID + ">");
    r.Fields.emplace_back("Content-Type", std::string("application/http;msgtype=") + type);
    r.Fields.emplace_back("WARC-Block-Digest", WarcSHA1(block));
    // The payload digest covers the body without head or chunking, while the block digest above
    // covers the message as received.
    if (std::string_view(type) == "response")
      r.Fields.emplace_back("WARC-Payload-Digest", WarcSHA1(HTTPPayload(block)));
    r.Block = block;
    return r;
  };
  Append(record("request", requestID, responseID, exchange.Request));
  Append(record("response", responseID, requestID, exchange.Response));
}

void TWarcWriter::WriteRecord(TWarcRecord record) {
  const std::string id = record.Field("WARC-Record-ID");
  // Takes over the ID without its angle brackets, "<urn:uuid:x>" becoming "urn:uuid:x", since they
  // are added again on use. The size test makes sure something stands between them.
  if (record.Field("WARC-Type") == "warcinfo" && id.size() > 2)
    FInfoID = id.substr(1, id.size() - 2);
  else if (!FInfoID.empty())
    record.SetField("WARC-Warcinfo-ID", "<" + FInfoID + ">");
  Append(record);
}

void TWarcWriter::Close() {
  if (!FStream) return;
  FILE* stream = FStream;
  // Cleared before fclose, so that neither the destructor nor a second Close closes the stream
  // again, even when this call throws.
  FStream = nullptr;
  // fclose can still fail while writing out what is left, so its result decides whether the file
  // counts as kept.
  if (std::fclose(stream) != 0)
    throw Exception(FormatS(SWarcWriteError, FPath, SysErrorMessage(errno)));
}
