// Escaping for the machine-readable reports: JSON string contents, the CDATA
// text of a JUnit system-out element, and XML attribute values. Each comes as
// a function returning the text and as an appending form that the reports use
// to build a whole line or fragment in one buffer; the forms that carry
// captured output also as a writing form that escapes straight into an
// output a chunk at a time. Every form reads its input once and replaces
// bytes that are not UTF-8 as it meets them, without a decoded copy.
#pragma once

#include <string>
#include <string_view>

#include "runner/chunk_writer.hpp"

namespace runner {

// The contents of a JSON string (without the quotes): the double quote, the
// backslash and the control bytes escaped (\b \t \n \f \r, the rest and 0x7F
// as lower-case \u00XX); every other byte, the slash and UTF-8 sequences
// included, as it stands. Expects UTF-8: bytes that are not pass through
// unchanged.
std::string json_escape(std::string_view text);
void append_json_escaped(std::string& out, std::string_view text);

// Any bytes as JSON string contents: decoded as UTF-8 with each invalid
// sequence replaced by U+FFFD, then escaped as above. What the reports use
// for names, paths, messages and captured output.
void append_json_text(std::string& out, std::string_view bytes);
void write_json_text(ChunkWriter& out, std::string_view bytes);

// Captured output as CDATA text, sections included: decoded as UTF-8 with
// U+FFFD for invalid sequences; "]]>" and "<?" split across two sections;
// line feeds written as "&#xA;" between sections, a run of them side by
// side; the whole wrapped in one more section. Characters that XML does not
// allow at all (C0 controls but tab, line feed and carriage return; U+FFFE,
// U+FFFF) become U+FFFD, since one of them makes the whole document
// unreadable. "a\n" gives "<![CDATA[a]]>&#xA;<![CDATA[]]>".
std::string junit_cdata(std::string_view output_bytes);
void append_junit_cdata(std::string& out, std::string_view output_bytes);
void write_junit_cdata(ChunkWriter& out, std::string_view output_bytes);

// Any bytes as a double-quoted XML attribute value: decoded as UTF-8 with
// U+FFFD for invalid sequences; "&", "<", the double quote and the line feed
// as "&amp;", "&lt;", "&quot;", "&#xA;"; characters that XML does not allow
// as U+FFFD, as for CDATA text. Tab and carriage return stay as they are: a
// reader normalises them to spaces, which keeps the document well-formed.
std::string xml_attribute(std::string_view text);
void append_xml_attribute(std::string& out, std::string_view text);

// Any bytes as UTF-8 text for the console, each invalid sequence replaced by
// U+FFFD as decode_utf8_lossy does; valid runs go out as they lie.
void write_utf8_lossy(ChunkWriter& out, std::string_view bytes);

}  // namespace runner
