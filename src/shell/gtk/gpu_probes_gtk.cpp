// On a machine without a GPU render node (a virtual machine, a virtual
// display) GDK and WebKit still load the system's OpenGL driver into this
// process at start-up, only to ask it about GPU buffer sharing that cannot
// happen there: with Mesa that is the software rasteriser with LLVM, about
// 25 MiB of memory and a good part of the start-up time. Their own
// switches skip those probes. They are set here, before GTK or WebKit
// start, only when no render node exists and only where the user has not
// set them already. WebKit then draws the page without compositing (as with
// WEBKIT_DISABLE_COMPOSITING_MODE) and hands its frames over in shared
// memory, the only way it could without a GPU: the page is the same, only
// some anti-aliased edges differ from compositing over the software
// rasteriser. Machines with a GPU are untouched.

#include <filesystem>
#include <system_error>

#include "shell/gtk/gtk_shell.h"

namespace kinfolio::shell::gtk {
namespace {

bool has_render_node() {
    std::error_code error;
    std::filesystem::directory_iterator entry("/dev/dri", error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

}  // namespace

void skip_gpu_probes_without_render_node() {
    if (has_render_node())
        return;
    // GDK: no GLX set-up when the display is opened.
    g_setenv("GDK_GL", "disable", FALSE);
    // WebKit: no GPU buffer sharing, and no device query; the path names no
    // device, so the web process uses its display without one.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/none", FALSE);
}

}  // namespace kinfolio::shell::gtk
