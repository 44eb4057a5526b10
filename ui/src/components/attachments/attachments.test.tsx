import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { installFakeCore, type Handlers } from "../../testing/fake-core";
import { Toasts } from "../Toasts";
import type { Attachment, RenderedImage } from "../../generated/contract";
import { attachmentSizeProblem, attachmentType, base64Of, MAX_ATTACHMENT_BYTES, sizeText } from "./attachmentFiles";
import { usageText } from "./AttachmentUsageLine";
import { OwnerAttachments } from "./OwnerAttachments";

function attachment(fields: Partial<Attachment> & { id: string }): Attachment {
  return {
    owner_kind: "record",
    owner_id: "r1",
    file_name: `${fields.id}.pdf`,
    mime_type: "application/pdf",
    size_bytes: 2048,
    sha256: "0".repeat(64),
    added_at: "2025-03-01T08:00:00.000Z",
    ...fields,
  };
}

function image(fields: Partial<RenderedImage> = {}): RenderedImage {
  return { mime_type: "image/png", width: 226, height: 320, page_count: 1, data: "iVBORw0KGgo=", ...fields };
}

describe("attached files: what the page decides before the core", () => {
  it.each([
    [{ name: "血常规.PDF", type: "" }, "application/pdf"],
    [{ name: "化验单.jpg", type: "image/jpeg" }, "image/jpeg"],
    [{ name: "IMG_0001.HEIC", type: "" }, "image/heic"],
    [{ name: "scan.png", type: "application/octet-stream" }, "image/png"],
    [{ name: "报告.docx", type: "application/msword" }, "application/msword"],
    [{ name: "无扩展名", type: "" }, "application/octet-stream"],
  ])("%j is stored as %s", (file, type) => {
    expect(attachmentType(file)).toBe(type);
  });

  it.each([
    [820, "820 字节"],
    [1024, "1 KB"],
    [34 * 1024 + 100, "34 KB"],
    [2.44 * 1024 * 1024, "2.4 MB"],
    [25 * 1024 * 1024, "25 MB"],
  ])("%d bytes read as %s", (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it("refuses a file over 25 MB or an empty one, and takes one of exactly 25 MB", () => {
    expect(attachmentSizeProblem({ name: "a.pdf", size: MAX_ATTACHMENT_BYTES })).toBeNull();
    expect(attachmentSizeProblem({ name: "a.pdf", size: MAX_ATTACHMENT_BYTES + 1 })).toBe("“a.pdf”超过 25 MB，无法添加为附件。");
    expect(attachmentSizeProblem({ name: "b.png", size: 0 })).toBe("“b.png”是空文件，未添加。");
  });

  it.each([
    [{ file_count: 0, total_bytes: 0, deleted_file_count: 0, deleted_bytes: 0 }, "附件占用空间：暂无附件"],
    [{ file_count: 3, total_bytes: 5 * 1024 * 1024, deleted_file_count: 0, deleted_bytes: 0 }, "附件占用空间：3 个文件，共 5.0 MB"],
    [
      { file_count: 3, total_bytes: 5 * 1024 * 1024, deleted_file_count: 1, deleted_bytes: 2048 },
      "附件占用空间：3 个文件，共 5.0 MB（其中最近删除 1 个，2 KB）",
    ],
    [
      { file_count: 2, total_bytes: 3072, deleted_file_count: 2, deleted_bytes: 3072 },
      "附件占用空间：2 个文件，共 3 KB（其中最近删除 2 个，3 KB）",
    ],
  ])("says the space files use: %j as %s", (usage, text) => {
    expect(usageText(usage)).toBe(text);
  });

  it("reads a file's bytes as Base64, every byte value included, across the pieces it is built in", async () => {
    const bytes = new Uint8Array(0x8000 * 2 + 3).map((_, index) => index % 256);
    const encoded = await base64Of(new Blob([bytes]));
    expect(Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0))).toEqual(bytes);
  });
});

async function renderAttachments(handlers: Handlers, shell?: object) {
  (window as { kinfolioShell?: object }).kinfolioShell = shell;
  const core = installFakeCore(handlers);
  const onChanged = vi.fn();
  render(
    <>
      <OwnerAttachments owner={{ recordId: "r1" }} ownerTitle="年度体检" onChanged={onChanged} />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return { core, onChanged };
}

// jsdom has no object URLs: each made one names the Blob it shows, kept here until revoked.
const blobs = new Map<string, Blob>();
beforeEach(() => {
  let made = 0;
  URL.createObjectURL = (blob: Blob) => {
    const url = `blob:test/${++made}`;
    blobs.set(url, blob);
    return url;
  };
  URL.revokeObjectURL = (url: string) => void blobs.delete(url);
});

afterEach(() => {
  delete (window as { kinfolioShell?: object }).kinfolioShell;
  blobs.clear();
});

/** The type and Base64 of the Blob an image shows. */
async function shownPicture(img: HTMLElement): Promise<[string, string]> {
  const blob = blobs.get(img.getAttribute("src") ?? "");
  if (!blob) return ["", ""];
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return [blob.type, btoa(String.fromCharCode(...bytes))];
}

describe("a record's files", () => {
  it("attaches the chosen files with their bytes and types, says why one is refused, and reloads", async () => {
    let stored: Attachment[] = [];
    const { core, onChanged } = await renderAttachments({
      list_attachments: () => stored,
      add_attachment: (args) => {
        stored = [...stored, attachment({ id: `f${stored.length + 1}`, file_name: args.fileName })];
        return `f${stored.length}`;
      },
      get_attachment_preview: () => image(),
    });
    expect(screen.getByText("可添加化验单照片、扫描件或 PDF 报告，也可把文件拖到这里。")).toBeTruthy();
    const report = new File(["%PDF-1.7 报告"], "血脂报告.pdf", { type: "" });
    const huge = new File(["x"], "全片.png", { type: "image/png" });
    Object.defineProperty(huge, "size", { value: MAX_ATTACHMENT_BYTES + 1 });
    fireEvent.change(screen.getByLabelText("选择附件文件"), { target: { files: [report, huge] } });
    await act(async () => {});

    const added = core.callsOf("add_attachment");
    expect(added).toHaveLength(1);
    expect(added[0].args).toEqual({
      recordId: "r1",
      fileName: "血脂报告.pdf",
      mimeType: "application/pdf",
      data: btoa(String.fromCharCode(...new TextEncoder().encode("%PDF-1.7 报告"))),
    });
    expect(screen.getByRole("alert").textContent).toBe("“全片.png”超过 25 MB，无法添加为附件。");
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(screen.getByText("附件（1）")).toBeTruthy();
    expect(await shownPicture(screen.getByRole("img", { name: "“血脂报告.pdf”的预览" }))).toEqual(["image/png", "iVBORw0KGgo="]);
  });

  it("attaches files dropped on it", async () => {
    const { core } = await renderAttachments({ list_attachments: () => [], add_attachment: () => "f1" });
    const section = screen.getByRole("region", { name: "“年度体检”的附件" });
    const photo = new File(["jpeg"], "化验单.jpg", { type: "image/jpeg" });
    fireEvent.drop(section, { dataTransfer: { files: [photo], types: ["Files"] } });
    await act(async () => {});
    expect(core.callsOf("add_attachment").map((call) => call.args.fileName)).toEqual(["化验单.jpg"]);
  });

  it("shows a file without preview as such, and deletes a file", async () => {
    let stored = [attachment({ id: "f1", file_name: "假照片.jpg" })];
    const { core, onChanged } = await renderAttachments({
      list_attachments: () => stored,
      get_attachment_preview: () => null,
      delete_attachment: (args) => {
        stored = stored.filter((file) => file.id !== args.id);
        return null;
      },
    });
    expect(screen.getByLabelText("无法预览").textContent).toBe("无法预览");
    expect(screen.getByText("2 KB")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "删除附件“假照片.jpg”" }));
    await act(async () => {});
    expect(core.callsOf("delete_attachment")).toEqual([{ cmd: "delete_attachment", args: { id: "f1" } }]);
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("假照片.jpg")).toBeNull();
  });
});

describe("the viewer", () => {
  const pdf = attachment({ id: "f1", file_name: "体检报告.pdf" });

  it("shows a PDF page by page as the core draws it, with zoom", async () => {
    const { core } = await renderAttachments({
      list_attachments: () => [pdf],
      get_attachment_preview: () => image({ page_count: 3 }),
      get_attachment_page: (args) => image({ page_count: 3, data: btoa(`page${args.page}`) }),
    });
    fireEvent.click(screen.getByRole("button", { name: "查看“体检报告.pdf”" }));
    await act(async () => {});
    const viewer = screen.getByRole("dialog", { name: "查看附件“体检报告.pdf”" });
    const page = () => within(viewer).getByRole("img");
    expect(await shownPicture(page())).toEqual(["image/png", btoa("page0")]);
    expect(within(viewer).getByText("第 1 / 3 页")).toBeTruthy();
    expect(within(viewer).getByRole("button", { name: "上一页" })).toHaveProperty("disabled", true);

    fireEvent.click(within(viewer).getByRole("button", { name: "下一页" }));
    await act(async () => {});
    fireEvent.click(within(viewer).getByRole("button", { name: "下一页" }));
    await act(async () => {});
    expect(await shownPicture(page())).toEqual(["image/png", btoa("page2")]);
    expect(blobs.size).toBe(2); // the preview and this page: the earlier pages' URLs were revoked
    expect(within(viewer).getByText("第 3 / 3 页")).toBeTruthy();
    expect(within(viewer).getByRole("button", { name: "下一页" })).toHaveProperty("disabled", true);
    expect(core.callsOf("get_attachment_page").map((call) => call.args.page)).toEqual([0, 1, 2]);

    expect(page().style.width).toBe("100%");
    fireEvent.click(within(viewer).getByRole("button", { name: "放大" }));
    fireEvent.click(within(viewer).getByRole("button", { name: "放大" }));
    expect(page().style.width).toBe("200%");
    fireEvent.click(within(viewer).getByRole("button", { name: "适合窗口" }));
    fireEvent.click(within(viewer).getByRole("button", { name: "缩小" }));
    expect(page().style.width).toBe("75%");

    fireEvent.keyDown(viewer, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("says when a file cannot be shown, and offers the other program only where the shell can open one", async () => {
    const openAttachment = vi.fn(async () => {});
    await renderAttachments(
      {
        list_attachments: () => [pdf],
        get_attachment_preview: () => null,
        get_attachment_page: () => {
          throw new Error("数据格式有误: 无法预览此文件（PDF 无法读取）");
        },
      },
      { print: async () => {}, savePdf: async () => {}, openAttachment },
    );
    fireEvent.click(screen.getByRole("button", { name: "查看“体检报告.pdf”" }));
    await act(async () => {});
    const viewer = screen.getByRole("dialog");
    expect(within(viewer).getByRole("alert").textContent).toBe("数据格式有误: 无法预览此文件（PDF 无法读取）");
    fireEvent.click(within(viewer).getByRole("button", { name: "用其他应用打开" }));
    await act(async () => {});
    expect(openAttachment).toHaveBeenCalledWith("f1");
  });

  it("has no other-program button outside the window's shell", async () => {
    await renderAttachments({
      list_attachments: () => [pdf],
      get_attachment_preview: () => null,
      get_attachment_page: () => image(),
    });
    fireEvent.click(screen.getByRole("button", { name: "查看“体检报告.pdf”" }));
    await act(async () => {});
    expect(within(screen.getByRole("dialog")).queryByRole("button", { name: "用其他应用打开" })).toBeNull();
  });
});
