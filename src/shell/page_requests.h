#pragma once

// What the page sends the shell's own message handlers, read without trust:
// each reader takes any text and never throws; what it cannot use is
// refused with the text the page's Promise is rejected with.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kinfolio::shell {

// The text a message carries after the bridge token the injected scripts
// put first; nothing when it does not start with `token` (a sub-frame's
// message, or one not sent by the injected scripts).
std::optional<std::string> strip_bridge_token(std::string_view message, std::string_view token);

// One call of window.kinfolioShell.
struct ShellAction {
    enum class Kind { Print, SavePdf, ShowFile, OpenAttachment };
    Kind kind = Kind::Print;
    std::string pdf_name;       // SavePdf: the file name to save under (pdf_download_name)
    std::string path;           // ShowFile: the saved file to show in its folder
    std::string attachment_id;  // OpenAttachment: the stored file's id
};

// The longest attachment id read (the core's ids are 32 hexadecimal digits).
inline constexpr std::size_t kMaxAttachmentIdBytes = 128;

inline constexpr std::string_view kActionRefused = "操作被拒绝";

// Reads {"action": "print"}, {"action": "savePdf", "fileName": TEXT} or
// {"action": "showFile", "path": TEXT} or {"action": "openAttachment", "id":
// TEXT}. Refused (kActionRefused): text that is not JSON, not an object, an
// action that is not one of the four texts, a fileName, path or id that is
// missing, not a text or holds a NUL character, a path that is not absolute,
// an id that is empty or longer than kMaxAttachmentIdBytes.
std::expected<ShellAction, std::string> read_shell_action(std::string_view text);

// The name a page saved as PDF gets: `requested` made safe by
// safe_download_name (one path component, at most kMaxDownloadNameBytes,
// "download" when nothing is left), with ".pdf" added unless it ends so.
std::string pdf_download_name(std::string_view requested);

}  // namespace kinfolio::shell
