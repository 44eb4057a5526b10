/*
 * Turns the raw text of a page message into a request the native handlers can act on. The token
 * prefix is cut off first; for shell actions the remainder is then parsed as JSON and checked
 * field by field. Command and link messages use the first step alone. A save request also has its
 * file name cleaned here, before any dialog sees it.
 */
#include "shell/page_requests.h"

#include <nlohmann/json.hpp>

#include "shell/download_names.h"

namespace kinfolio::shell {

std::optional<std::string> strip_bridge_token(std::string_view message, std::string_view token) {
    // Every text starts with an empty string, so without the first test an unset token would let
    // every message through.
    if (token.empty() || !message.starts_with(token))
        return std::nullopt;
    // With token "abc", "abc{}" yields "{}", and "abc" alone yields an empty text, not nullopt.
    return std::string(message.substr(token.size()));
}

std::expected<ShellAction, std::string> read_shell_action(std::string_view text) {
    const auto refused = std::unexpected(std::string(kActionRefused));
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // is refused below.
    const nlohmann::json request = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!request.is_object())
        return refused;
    const auto action = request.find("action");
    if (action == request.end() || !action->is_string())
        return refused;
    const std::string& name = action->get_ref<const std::string&>();
    if (name == "print")
        return ShellAction{ShellAction::Kind::Print, {}, {}, {}};
    if (name == "showFile") {
        const auto path = request.find("path");
        if (path == request.end() || !path->is_string())
            return refused;
        const std::string& text = path->get_ref<const std::string&>();
        // Only the form is checked here; on_shell_action then compares the path with the files
        // saved in this run.
        if (!text.starts_with('/') || text.find('\0') != std::string::npos)
            return refused;
        // The initialisers are positional (kind, pdf_name, path, attachment_id); reordering the
        // struct's string fields would still compile but misplace the text.
        return ShellAction{ShellAction::Kind::ShowFile, {}, text, {}};
    }
    if (name == "openAttachment") {
        const auto id = request.find("id");
        if (id == request.end() || !id->is_string())
            return refused;
        const std::string& text = id->get_ref<const std::string&>();
        // size() counts bytes: 128 pass, 129 are refused.
        if (text.empty() || text.size() > kMaxAttachmentIdBytes || text.find('\0') != std::string::npos)
            return refused;
        return ShellAction{ShellAction::Kind::OpenAttachment, {}, {}, text};
    }
    if (name != "savePdf")
        return refused;
    const auto file_name = request.find("fileName");
    if (file_name == request.end() || !file_name->is_string())
        return refused;
    const std::string& requested = file_name->get_ref<const std::string&>();
    // The name reaches open(2) as a C string: a NUL would cut it short.
    if (requested.find('\0') != std::string::npos)
        return refused;
    return ShellAction{ShellAction::Kind::SavePdf, pdf_download_name(requested), {}, {}};
}

std::string pdf_download_name(std::string_view requested) {
    // Made safe first, so a name that is only a path ("../") becomes
    // "download.pdf", not ".pdf"; then again, for the added extension.
    const std::string name = safe_download_name(requested);
    // The test is case-sensitive, so a name ending in ".PDF" gets ".pdf" added as well. The four
    // added bytes can exceed the length limit, hence the second pass.
    return name.ends_with(".pdf") ? name : safe_download_name(name + ".pdf");
}

}  // namespace kinfolio::shell
