// Reads a WARC file with warcio and prints one JSON line per record: its WARC fields, its
// block, and for HTTP records the HTTP head and payload as warcio parses them. Digests are
// computed here, with Node's own SHA-1, independently of the writer.
import { createHash } from "node:crypto";
import { createReadStream } from "node:fs";
import { WARCParser } from "warcio";

const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
function sha1Base32(bytes) {
  const digest = createHash("sha1").update(bytes).digest();
  let text = "";
  let buffer = 0;
  let bits = 0;
  for (const byte of digest) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      text += Alphabet[(buffer >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  return "sha1:" + text;
}

const path = process.argv[2];
const blocks = [];
for await (const record of new WARCParser(createReadStream(path), { parseHttp: false })) {
  const block = Buffer.from(await record.readFully());
  const fields = {};
  for (const [name, value] of record.warcHeaders.headers) fields[name.toLowerCase()] = value;
  blocks.push({ fields, block: block.toString("base64"), blockDigest: sha1Base32(block) });
}
let i = 0;
for await (const record of new WARCParser(createReadStream(path))) {
  const out = blocks[i++];
  if (record.httpHeaders) {
    out.statusline = record.httpHeaders.statusline;
    const chunked = record.httpHeaders.headers.get("transfer-encoding") === "chunked";
    const raw = Buffer.from(await record.readFully(false));
    out.rawPayload = raw.toString("base64");
    // warcio's decoding takes off both codings; the answers of the tests are chunked or
    // content-coded, never both.
    const payload = chunked ? Buffer.from(await record.readFully(true)) : raw;
    out.payload = payload.toString("base64");
    out.payloadDigest = sha1Base32(payload);
  }
  console.log(JSON.stringify(out));
}
