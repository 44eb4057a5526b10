import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { RecordsPage } from "./RecordsPage";
import { installFakeCore, record } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { MedicalRecord } from "../../types";
import { recordSecondLine, recordTypeLabel } from "./recordTypes";

describe("records: row texts", () => {
  it.each([
    [{}, "2025-03-01"],
    [{ hospital: "协和医院" }, "2025-03-01 · 协和医院"],
    [{ doctor: "王医生" }, "2025-03-01 · 王医生"],
    [{ hospital: "协和医院", doctor: "王医生" }, "2025-03-01 · 协和医院 · 王医生"],
  ])("%j has the second line %j", (fields, line) => {
    expect(recordSecondLine(record(fields))).toBe(line);
  });

  it.each([
    ["checkup", "体检报告"],
    ["allergy", "过敏记录"],
    ["medication", "常用药"],
    ["vaccine", "疫苗接种"],
    ["dental", "dental"],
    ["", ""],
  ])("type %j is labelled %j", (type, label) => {
    expect(recordTypeLabel(type)).toBe(label);
  });
});

async function renderRecords(list: MedicalRecord[]) {
  const core = installFakeCore({
    get_records: (args) => list.filter((r) => args.recordType === "" || r.record_type === args.recordType),
    create_record: () => null,
    update_record: () => null,
    delete_record: () => null,
  });
  usePageStore.setState({ currentMemberId: "m1" });
  render(<RecordsPage />);
  await act(async () => {});
  return core;
}

describe("records page", () => {
  it("labels the badge with the type and marks it for the type's colour; an unknown type shows its raw text", async () => {
    await renderRecords([record({ hospital: "协和医院" }), record({ id: "r2", title: "牙科", record_type: "dental" })]);
    const [first] = screen.getAllByRole("listitem");
    const badge = within(first).getByText("体检报告");
    expect(badge.dataset.type).toBe("checkup");
    expect(screen.getByText("dental").dataset.type).toBe("dental");
    expect(screen.getAllByRole("listitem").map((row) => row.textContent)).toEqual([
      "年度体检体检报告2025-03-01 · 协和医院",
      "牙科dental2025-03-01",
    ]);
  });

  it("filters by type, 全部 first, and reloads with the chosen type", async () => {
    const core = await renderRecords([record(), record({ id: "r2", title: "青霉素", record_type: "allergy" })]);
    const filters = screen.getAllByRole("button").filter((b) => b.hasAttribute("aria-pressed"));
    expect(filters.map((b) => b.textContent)).toEqual(["全部", "体检报告", "过敏记录", "常用药", "疫苗接种"]);
    expect(screen.getByRole("button", { pressed: true }).textContent).toBe("全部");
    fireEvent.click(screen.getByRole("button", { name: "过敏记录" }));
    await act(async () => {});
    expect(core.callsOf("get_records").map((c) => c.args)).toEqual([
      { memberId: "m1", recordType: "" },
      { memberId: "m1", recordType: "allergy" },
    ]);
    expect(screen.getAllByRole("listitem").map((row) => row.textContent)).toEqual(["青霉素过敏记录2025-03-01"]);
  });

  it("a new record: checkup, today's UTC date, [] attachments, both timestamps; an empty title saves nothing", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2025-03-01T23:30:00.000Z"));
    const core = await renderRecords([]);
    expect(screen.getByText("暂无记录")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "新增记录" }));
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("create_record")).toEqual([]);
    fireEvent.change(screen.getByPlaceholderText("标题"), { target: { value: "流感疫苗" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    const sent = core.callsOf("create_record")[0].args.record as MedicalRecord;
    expect(sent).toMatchObject({
      member_id: "m1",
      record_type: "checkup",
      title: "流感疫苗",
      date: "2025-03-01",
      hospital: "",
      doctor: "",
      content: "",
      attachments: "[]",
      created_at: "2025-03-01T23:30:00.000Z",
      updated_at: "2025-03-01T23:30:00.000Z",
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("an edit sends the chosen type, renews updated_at and keeps id, created_at and attachments", async () => {
    const stored = record({ attachments: '["scan.pdf"]' });
    const core = await renderRecords([stored]);
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2025-04-02T10:00:00.000Z"));
    fireEvent.click(screen.getByRole("button", { name: "编辑" }));
    fireEvent.change(screen.getByPlaceholderText("医院"), { target: { value: "协和医院" } });
    fireEvent.change(screen.getByLabelText("类型"), { target: { value: "vaccine" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("update_record")[0].args.record).toEqual({
      ...stored,
      hospital: "协和医院",
      record_type: "vaccine",
      updated_at: "2025-04-02T10:00:00.000Z",
    });
  });
});
