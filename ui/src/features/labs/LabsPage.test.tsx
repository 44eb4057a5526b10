import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { LabsPage } from "./LabsPage";
import { installFakeCore, labPanel, member, record, type Handlers } from "../../testing/fake-core";
import { shippedCatalogue } from "../../testing/labCatalogue";
import { Toasts } from "../../components/Toasts";
import { usePageStore } from "../../store/page-store";
import type { LabPanel, ParsedLabResult } from "../../types";
import type { Attachment, RenderedImage } from "../../generated/contract";

async function renderLabs(initial: LabPanel[], parsed: ParsedLabResult[] = [], more: Handlers = {}) {
  let list = [...initial];
  let deleted: LabPanel[] = [];
  const core = installFakeCore({
    get_all_members: () => [member({ id: "m1", name: "王芳" })],
    get_lab_catalogue: () => shippedCatalogue,
    get_records: (args) => (args.recordType === "checkup" ? [record({ id: "r1", title: "2025 年度体检" })] : []),
    get_lab_panels: () => list,
    parse_lab_text: () => parsed,
    create_lab_panel: (args) => {
      list = [args.panel, ...list];
      return null;
    },
    update_lab_panel: () => null,
    delete_lab_panel: (args) => {
      deleted = list.filter((p) => p.id === args.id);
      list = list.filter((p) => p.id !== args.id);
      return 7;
    },
    restore_deleted_item: () => {
      list = [...deleted, ...list];
      return null;
    },
    ...more,
  });
  usePageStore.setState({ currentMemberId: "m1" });
  render(
    <>
      <LabsPage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return core;
}

const parsed = (line: string, test: string, value: string, range_text: string, flag: ParsedLabResult["flag"]): ParsedLabResult => ({
  line,
  test,
  value,
  unit: "mmol/L",
  range_text,
  flag,
});

describe("lab panels page", () => {
  it("shows pasted results for review and saves only the ticked ones, after the person saves", async () => {
    const rows = [
      parsed("总胆固醇 TC 5.8 mmol/L 3.1-5.2 ↑", "tc", "5.8", "3.1-5.2", "high"),
      parsed("甘油三酯 TG 1.2 mmol/L 0-1.7", "tg", "1.2", "0-1.7", ""),
      parsed("高密度脂蛋白胆固醇 HDL-C 1.3 mmol/L 1.04-1.55", "hdl_c", "1.3", "1.04-1.55", ""),
      parsed("低密度脂蛋白胆固醇 LDL-C 4.1 mmol/L 0-3.4", "ldl_c", "4.1", "0-3.4", "high"),
    ];
    const core = await renderLabs([], rows);
    fireEvent.click(screen.getByRole("button", { name: "粘贴化验单" }));
    const text = rows.map((r) => r.line).join("\n");
    fireEvent.change(screen.getByRole("textbox"), { target: { value: text } });
    fireEvent.click(screen.getByRole("button", { name: "识别" }));
    await act(async () => {});
    expect(core.callsOf("parse_lab_text").map((c) => c.args)).toEqual([{ text }]);
    const review = screen.getByRole("table", { name: "识别结果" });
    expect(within(review).getAllByRole("row")).toHaveLength(5);
    expect(within(review).getByText("总胆固醇 TC 5.8 mmol/L 3.1-5.2 ↑")).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox", { name: "选用 甘油三酯 TG" }));
    fireEvent.click(screen.getByRole("button", { name: "填入化验单（3 项）" }));
    expect(core.callsOf("create_lab_panel")).toHaveLength(0);

    expect((screen.getByLabelText("化验单名称") as HTMLInputElement).value).toBe("血脂四项");
    fireEvent.change(screen.getByLabelText("日期"), { target: { value: "2024年3月8日" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    const [call] = core.callsOf("create_lab_panel");
    expect(call.args.panel.date).toBe("2024-03-08");
    expect(call.args.panel.member_id).toBe("m1");
    expect(call.args.panel.results.map((r) => [r.test, r.value, r.flag])).toEqual([
      ["tc", "5.8", "high"],
      ["hdl_c", "1.3", ""],
      ["ldl_c", "4.1", "high"],
    ]);
    expect(screen.getAllByRole("listitem")[0].textContent).toContain("总胆固醇 TC 5.8↑");
  });

  it("dates a pasted panel by the sample date its report prints", async () => {
    const rows = [parsed("总胆固醇 TC 5.8 mmol/L 3.1-5.2 ↑", "tc", "5.8", "3.1-5.2", "high")];
    await renderLabs([], rows);
    fireEvent.click(screen.getByRole("button", { name: "粘贴化验单" }));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: `采样时间：2023年11月2日 08:30\n${rows[0].line}` } });
    fireEvent.click(screen.getByRole("button", { name: "识别" }));
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "填入化验单（1 项）" }));
    expect((screen.getByLabelText("日期") as HTMLInputElement).value).toBe("2023-11-02");
  });

  it("fills a template's rows, tabs from one value to the next and flags values against the range", async () => {
    const core = await renderLabs([]);
    fireEvent.click(screen.getByRole("button", { name: "新增化验单" }));
    fireEvent.change(screen.getByLabelText("模板"), { target: { value: "血常规" } });
    const dialog = screen.getByRole("dialog");
    const values = within(dialog).getAllByLabelText(/的结果$/);
    expect(values).toHaveLength(24);
    // The fields Tab reaches, in order: every value field, one after the other.
    const tabbable = [...dialog.querySelectorAll<HTMLElement>("input, select, textarea, button")].filter((e) => e.tabIndex >= 0);
    const firstValue = tabbable.indexOf(values[0]);
    expect(tabbable.slice(firstValue, firstValue + 24)).toEqual(values);

    fireEvent.change(values[0], { target: { value: "１２．１" } });
    fireEvent.change(values[1], { target: { value: "60" } });
    const firstRow = values[0].closest("tr")!;
    expect(firstRow.textContent).toContain("↑");
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    const [call] = core.callsOf("create_lab_panel");
    expect(call.args.panel.title).toBe("血常规");
    expect(call.args.panel.results).toEqual([
      { test: "wbc", value: "12.1", unit: "10^9/L", range_text: "", flag: "high" },
      { test: "neut_pct", value: "60", unit: "%", range_text: "", flag: "" },
    ]);
  });

  it("refuses a panel without any result", async () => {
    const core = await renderLabs([]);
    fireEvent.click(screen.getByRole("button", { name: "新增化验单" }));
    fireEvent.change(screen.getByLabelText("化验单名称"), { target: { value: "肝功能" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(screen.getByText("请至少填写一项结果")).toBeTruthy();
    expect(core.callsOf("create_lab_panel")).toHaveLength(0);
  });

  it("sets each test's last three results side by side and charts the test chosen", async () => {
    await renderLabs([
      labPanel({ id: "p4", date: "2025-03-01" }, [["tc", "5.8", "mmol/L", "3.1-5.2", "high"], ["tg", "1.0", "mmol/L", "", ""]]),
      labPanel({ id: "p3", date: "2024-09-01" }, [["tc", "193", "mg/dL", "<200", ""]]),
      labPanel({ id: "p2", date: "2024-03-01" }, [["tc", "5.0", "mmol/L", "", ""]]),
      labPanel({ id: "p1", date: "2023-03-01" }, [["tc", "4.8", "mmol/L", "", ""]]),
    ]);
    fireEvent.click(screen.getByRole("button", { name: "展开“血脂四项”（2025-03-01）" }));
    const table = screen.getByRole("table", { name: "血脂四项 最近三次结果" });
    const [, tcRow, tgRow] = within(table).getAllByRole("row");
    expect([...tcRow.querySelectorAll("td")].map((td) => td.textContent)).toEqual([
      "总胆固醇 TC",
      "3.1-5.2",
      "5.8 ↑ mmol/L2025-03-01",
      "193 mg/dL2024-09-01",
      "5.0 mmol/L2024-03-01",
    ]);
    expect([...tgRow.querySelectorAll("td")].map((td) => td.textContent).slice(3)).toEqual(["—", "—"]);
    // The trend opens on the latest panel's flagged test, its values in mmol/L.
    const chart = screen.getByRole("img");
    expect(chart.getAttribute("aria-label")).toBe("总胆固醇 TC：4 次结果，最近一次 5.8 mmol/L，参考范围 3.1-5.2，1 次超出范围");
    fireEvent.click(within(tgRow).getByRole("button", { name: "甘油三酯 TG" }));
    expect(screen.getByRole("img").getAttribute("aria-label")).toContain("甘油三酯 TG：1 次结果");
  });

  it("deletes a panel into 最近删除 and puts it back with 撤销", async () => {
    const core = await renderLabs([labPanel({ id: "p1", title: "肝功能" }, [["alt", "45", "U/L", "9-50", ""]])]);
    fireEvent.click(within(screen.getAllByRole("listitem")[0]).getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(core.callsOf("delete_lab_panel").map((c) => c.args)).toEqual([{ id: "p1" }]);
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "撤销" }));
    await act(async () => {});
    expect(core.callsOf("restore_deleted_item").map((c) => c.args)).toEqual([{ id: 7 }]);
    expect(core.callsOf("create_lab_panel")).toHaveLength(0);
    expect(screen.getAllByRole("listitem")[0].textContent).toContain("肝功能");
  });

  it("takes a test the catalogue lacks under the person's own name, with its unit and range", async () => {
    const core = await renderLabs([]);
    fireEvent.click(screen.getByRole("button", { name: "新增化验单" }));
    fireEvent.change(screen.getByLabelText("化验单名称"), { target: { value: "维生素" } });
    fireEvent.click(screen.getByRole("button", { name: "添加一项" }));
    fireEvent.change(screen.getByLabelText("第 1 项的项目名称"), { target: { value: "25-羟基维生素D" } });
    fireEvent.change(screen.getByLabelText("25-羟基维生素D的结果"), { target: { value: "18.2" } });
    fireEvent.change(screen.getByLabelText("第 1 项的单位"), { target: { value: "ng/mL" } });
    fireEvent.change(screen.getByLabelText("第 1 项的参考范围"), { target: { value: "30-100" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("create_lab_panel")[0].args.panel.results).toEqual([
      { test: "25-羟基维生素D", value: "18.2", unit: "ng/mL", range_text: "30-100", flag: "low" },
    ]);
    // Its history is charted under its own name, without a catalogue unit.
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe("25-羟基维生素D：1 次结果，最近一次 18.2 ng/mL，参考范围 30-100，1 次超出范围");
  });

  it("links a panel to a 体检 record and names it in the list", async () => {
    const core = await renderLabs([labPanel({ id: "p1", title: "肝功能", record_id: "r1" }, [["alt", "45", "U/L", "9-50", ""]])]);
    expect(screen.getAllByRole("listitem")[0].textContent).toContain("关联体检：2025 年度体检");
    fireEvent.click(within(screen.getAllByRole("listitem")[0]).getByRole("button", { name: "编辑" }));
    fireEvent.change(screen.getByLabelText("关联体检报告"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("update_lab_panel")[0].args.panel.record_id).toBe("");
  });
});

describe("a lab panel's files", () => {
  // jsdom has no object URLs: each made one is remembered with the Blob it shows.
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
  afterEach(() => blobs.clear());

  const file = (id: string, owner: string, name: string): Attachment => ({
    id,
    owner_kind: "lab_panel",
    owner_id: owner,
    file_name: name,
    mime_type: "application/pdf",
    size_bytes: 4096,
    sha256: "0".repeat(64),
    added_at: "2025-03-02T08:00:00.000Z",
  });
  const picture = (data: string, page_count = 1): RenderedImage => ({ mime_type: "image/png", width: 226, height: 320, page_count, data });

  /** Two panels, the first with one file; files added are stored with the panel named, and the panels list them. */
  async function renderWithFiles() {
    const stored: Attachment[] = [file("f1", "p1", "血脂报告.pdf")];
    const panels = () => [
      labPanel({ id: "p1", date: "2025-03-01", attachments: JSON.stringify(stored.filter((f) => f.owner_id === "p1").map((f) => f.id)) }, [
        ["tc", "5.8", "mmol/L", "3.1-5.2", "high"],
      ]),
      labPanel({ id: "p2", date: "2024-03-01", title: "肝功能", attachments: "[]" }, [["alt", "30", "U/L", "9-50", ""]]),
    ];
    const core = await renderLabs(panels(), [], {
      get_lab_panels: () => panels(),
      list_attachments: (args) => stored.filter((f) => "labPanelId" in args && f.owner_id === args.labPanelId),
      add_attachment: (args) => {
        const id = `f${stored.length + 1}`;
        stored.push(file(id, "labPanelId" in args ? (args.labPanelId ?? "") : "not a panel", args.fileName));
        return id;
      },
      get_attachment_preview: (args) => picture(btoa(`preview of ${args.id}`)),
      get_attachment_page: (args) => picture(btoa(`page ${args.page} of ${args.id}`), 2),
    });
    return { core, stored };
  }

  /** The text whose bytes the image shows (the fake core draws texts). */
  async function shown(img: HTMLElement): Promise<string> {
    const blob = blobs.get(img.getAttribute("src") ?? "");
    return blob ? String.fromCharCode(...new Uint8Array(await blob.arrayBuffer())) : "";
  }

  it("shows an opened panel's thumbnails and attaches chosen files to that panel", async () => {
    const { core } = await renderWithFiles();
    expect(screen.getByText(/附件 1 个/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "展开“血脂四项”（2025-03-01）" }));
    await act(async () => {});
    const section = screen.getByRole("region", { name: "“血脂四项”的附件" });
    expect(core.callsOf("list_attachments").map((c) => c.args)).toEqual([{ labPanelId: "p1" }]);
    expect(await shown(within(section).getByRole("img", { name: "“血脂报告.pdf”的预览" }))).toBe("preview of f1");

    const scan = new File(["%PDF-1.7 复查"], "复查报告.pdf", { type: "application/pdf" });
    fireEvent.change(within(section).getByLabelText("选择附件文件"), { target: { files: [scan] } });
    await act(async () => {});
    const [added] = core.callsOf("add_attachment");
    expect(added.args).toEqual({
      labPanelId: "p1",
      fileName: "复查报告.pdf",
      mimeType: "application/pdf",
      data: btoa(String.fromCharCode(...new TextEncoder().encode("%PDF-1.7 复查"))),
    });
    expect(within(section).getByText("附件（2）")).toBeTruthy();
    expect(await shown(within(section).getByRole("img", { name: "“复查报告.pdf”的预览" }))).toBe("preview of f2");
    // The panels are read again: the list names the new file.
    expect(screen.getByText(/附件 2 个/)).toBeTruthy();
  });

  it("attaches files dropped on a closed panel's card to that panel, opening it", async () => {
    const { core, stored } = await renderWithFiles();
    const card = screen.getAllByRole("listitem")[1];
    const photo = new File(["jpeg"], "肝功能.jpg", { type: "image/jpeg" });
    fireEvent.drop(card, { dataTransfer: { files: [photo], types: ["Files"] } });
    await act(async () => {});
    expect(core.callsOf("add_attachment").map((c) => [c.args.fileName, "labPanelId" in c.args && c.args.labPanelId])).toEqual([
      ["肝功能.jpg", "p2"],
    ]);
    expect(stored.map((f) => f.owner_id)).toEqual(["p1", "p2"]);
    expect(screen.getByRole("button", { name: "收起“肝功能”（2024-03-01）" })).toBeTruthy();
    expect(screen.getByRole("region", { name: "“肝功能”的附件" })).toBeTruthy();
  });

  it("opens a panel's file in the viewer the records use, page by page", async () => {
    const { core } = await renderWithFiles();
    fireEvent.click(screen.getByRole("button", { name: "展开“血脂四项”（2025-03-01）" }));
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "查看“血脂报告.pdf”" }));
    await act(async () => {});
    const viewer = screen.getByRole("dialog", { name: "查看附件“血脂报告.pdf”" });
    expect(await shown(within(viewer).getByRole("img"))).toBe("page 0 of f1");
    fireEvent.click(within(viewer).getByRole("button", { name: "下一页" }));
    await act(async () => {});
    expect(await shown(within(viewer).getByRole("img"))).toBe("page 1 of f1");
    expect(within(viewer).getByText("第 2 / 2 页")).toBeTruthy();
    expect(core.callsOf("get_attachment_page").map((c) => c.args)).toEqual([
      { id: "f1", page: 0 },
      { id: "f1", page: 1 },
    ]);
  });
});
