import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { LabsPage } from "./LabsPage";
import { installFakeCore, labPanel, member, record } from "../../testing/fake-core";
import { shippedCatalogue } from "../../testing/labCatalogue";
import { Toasts } from "../../components/Toasts";
import { usePageStore } from "../../store/page-store";
import type { LabPanel, ParsedLabResult } from "../../types";

async function renderLabs(initial: LabPanel[], parsed: ParsedLabResult[] = []) {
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
