import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { RecordsPage } from "./RecordsPage";
import { installFakeCore, member, record } from "../../testing/fake-core";
import { Toasts } from "../../components/Toasts";
import { usePageStore } from "../../store/page-store";
import type { MedicalRecord } from "../../types";
import { recordSecondLine, recordTypeLabel } from "../../lib/recordTypes";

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
    ["outpatient", "其他"],
    ["dental", "其他"],
    ["Checkup", "其他"],
    ["", "其他"],
  ])("type %j is labelled %j", (type, label) => {
    expect(recordTypeLabel(type)).toBe(label);
  });
});

async function renderRecords(initial: MedicalRecord[]) {
  let list = [...initial];
  let deleted: MedicalRecord | null = null;
  const core = installFakeCore({
    get_all_members: () => [member({ id: "m1", name: "李国强" })],
    get_records: (args) => list.filter((r) => args.recordType === "" || r.record_type === args.recordType),
    create_record: (args) => {
      list.unshift(args.record as MedicalRecord);
      return null;
    },
    update_record: () => null,
    // A deletion keeps the record as deleted item 7, which restore_deleted_item puts back.
    delete_record: (args) => {
      deleted = list.find((r) => r.id === args.id) ?? null;
      list = list.filter((r) => r.id !== args.id);
      return 7;
    },
    restore_deleted_item: (args) => {
      if (args.id !== 7 || deleted === null) throw new Error("无法恢复: 最近删除中已没有这一项");
      list.unshift(deleted);
      deleted = null;
      return null;
    },
  });
  usePageStore.setState({ currentMemberId: "m1" });
  render(
    <>
      <RecordsPage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return core;
}

describe("records page", () => {
  it("labels the badge with the type and marks it for the type's colour; an unknown type shows as 其他", async () => {
    await renderRecords([record({ hospital: "协和医院" }), record({ id: "r2", title: "牙科", record_type: "dental" })]);
    const [first] = screen.getAllByRole("listitem");
    const badge = within(first).getByText("体检报告");
    expect(badge.dataset.type).toBe("checkup");
    expect(screen.getByText("其他").dataset.type).toBe("dental");
    expect(screen.getAllByRole("listitem").map((row) => row.textContent)).toEqual([
      "年度体检体检报告2025-03-01 · 协和医院",
      "牙科其他2025-03-01",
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

  it("a new record for the named member: checkup, the local date, [] attachments, both timestamps; an empty title is refused at the field", async () => {
    const zone = process.env.TZ;
    process.env.TZ = "Asia/Shanghai";
    try {
      vi.useFakeTimers({ toFake: ["Date"] });
      vi.setSystemTime(new Date("2025-03-01T23:30:00.000Z"));
      const core = await renderRecords([]);
      expect(screen.getByText("暂无记录")).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "新增记录" }));
      expect(screen.getByRole("dialog", { name: "为 李国强 新增记录" })).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "保存" }));
      await act(async () => {});
      expect(core.callsOf("create_record")).toEqual([]);
      expect(screen.getByLabelText("标题").getAttribute("aria-invalid")).toBe("true");
      expect(screen.getByText("请填写标题")).toBeTruthy();
      fireEvent.change(screen.getByLabelText("标题"), { target: { value: "流感疫苗" } });
      fireEvent.click(screen.getByRole("button", { name: "保存" }));
      await act(async () => {});
      const sent = core.callsOf("create_record")[0].args.record as MedicalRecord;
      expect(sent).toMatchObject({
        member_id: "m1",
        record_type: "checkup",
        title: "流感疫苗",
        date: "2025-03-02",
        hospital: "",
        doctor: "",
        content: "",
        attachments: "[]",
        created_at: "2025-03-01T23:30:00.000Z",
        updated_at: "2025-03-01T23:30:00.000Z",
      });
      expect(screen.queryByRole("dialog")).toBeNull();
    } finally {
      process.env.TZ = zone;
    }
  });

  it.each([
    // typed date, stored date or the problem shown
    ["２０２６年３月７日", { date: "2026-03-07" }],
    ["2026.3.8", { date: "2026-03-08" }],
    ["2026-03-09", { problem: "日期不能晚于今天" }],
    ["2026-02-30", { problem: "请按 年-月-日 填写日期，如 2026-03-08" }],
  ])("a record dated %j on 2026-03-08: %j", async (typed, outcome) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 8, 9, 30));
    const core = await renderRecords([]);
    fireEvent.click(screen.getByRole("button", { name: "新增记录" }));
    fireEvent.change(screen.getByLabelText("标题"), { target: { value: "复诊" } });
    fireEvent.change(screen.getByLabelText("日期"), { target: { value: typed } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    if ("date" in outcome) {
      expect(core.callsOf("create_record")[0].args.record).toMatchObject({ date: outcome.date });
    } else {
      expect(core.callsOf("create_record")).toEqual([]);
      expect(screen.getByText(outcome.problem)).toBeTruthy();
      expect(screen.getByLabelText("日期").getAttribute("aria-invalid")).toBe("true");
    }
  });

  it("a new record takes the type of the chosen filter", async () => {
    const core = await renderRecords([]);
    fireEvent.click(screen.getByRole("button", { name: "常用药" }));
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "新增记录" }));
    expect((screen.getByLabelText("类型") as HTMLSelectElement).value).toBe("medication");
    fireEvent.change(screen.getByLabelText("标题"), { target: { value: "二甲双胍" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("create_record")[0].args.record).toMatchObject({ record_type: "medication" });
    expect(screen.getAllByRole("listitem").map((row) => row.textContent)).toEqual([expect.stringContaining("二甲双胍")]);
  });

  it("a row opens to show hospital, doctor and content with their labels", async () => {
    await renderRecords([record({ hospital: "协和医院", content: "血脂偏高，三个月后复查。" })]);
    expect(screen.queryByText("血脂偏高，三个月后复查。")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "展开“年度体检”" }));
    const details = screen.getByRole("listitem").querySelector("dl") as HTMLElement;
    expect(Array.from(details.children).map((line) => line.textContent)).toEqual([
      "医院：协和医院",
      "详细内容：血脂偏高，三个月后复查。",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "收起“年度体检”" }));
    expect(screen.queryByText("血脂偏高，三个月后复查。")).toBeNull();
  });

  it("a delete goes at once; 撤销 puts the same record back from the deleted items", async () => {
    const stored = record({ attachments: '["scan.pdf"]' });
    const core = await renderRecords([stored]);
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(core.callsOf("delete_record")).toEqual([{ cmd: "delete_record", args: { id: "r1" } }]);
    expect(screen.queryByRole("listitem")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe("已删除记录“年度体检”。");
    fireEvent.click(screen.getByRole("button", { name: "撤销" }));
    await act(async () => {});
    // Put back from the deleted items the delete answered, not made anew.
    expect(core.callsOf("restore_deleted_item")).toEqual([{ cmd: "restore_deleted_item", args: { id: 7 } }]);
    expect(core.callsOf("create_record")).toEqual([]);
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    expect(screen.getByRole("listitem").textContent).toContain("年度体检");
  });

  it("an edit sends the chosen type, renews updated_at and keeps id, created_at and attachments", async () => {
    const stored = record({ attachments: '["scan.pdf"]' });
    const core = await renderRecords([stored]);
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2025-04-02T10:00:00.000Z"));
    fireEvent.click(screen.getByRole("button", { name: "编辑" }));
    expect(screen.getByRole("dialog", { name: "编辑 李国强 的记录" })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("医院"), { target: { value: "协和医院" } });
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

describe("records page: a record of a type outside the four", () => {
  it("its editor shows the type as 其他, and saving other changes keeps the stored type", async () => {
    const stored = record({ id: "r3", title: "感冒", record_type: "outpatient" });
    const core = await renderRecords([stored]);
    fireEvent.click(screen.getByRole("button", { name: "编辑" }));
    const type = screen.getByLabelText<HTMLSelectElement>("类型");
    expect(type.value).toBe("outpatient");
    expect(type.selectedOptions[0].textContent).toBe("其他");
    expect([...type.options].map((option) => option.textContent)).toEqual(["体检报告", "过敏记录", "常用药", "疫苗接种", "其他"]);
    fireEvent.change(screen.getByLabelText("医生"), { target: { value: "王医生" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("update_record")[0].args.record).toMatchObject({ record_type: "outpatient", doctor: "王医生" });
  });

  it("a new record's editor offers the four types only", async () => {
    await renderRecords([]);
    fireEvent.click(screen.getByRole("button", { name: /新增/ }));
    const type = screen.getByLabelText<HTMLSelectElement>("类型");
    expect([...type.options].map((option) => option.value)).toEqual(["checkup", "allergy", "medication", "vaccine"]);
  });
});

describe("records page: files dropped on a record", () => {
  it("a file dropped on a closed record's card opens it and is attached to that record once", async () => {
    const core = await renderRecords([record(), record({ id: "r2", title: "牙科" })]);
    core.handlers.list_attachments = () => [];
    core.handlers.add_attachment = () => "f1";
    const [, second] = screen.getAllByRole("listitem");
    const scan = new File(["%PDF-1.7"], "牙片.pdf", { type: "application/pdf" });
    fireEvent.drop(second, { dataTransfer: { files: [scan], types: ["Files"] } });
    await act(async () => {});
    expect(screen.getByRole("button", { name: "收起“牙科”" })).toBeTruthy();
    expect(core.callsOf("add_attachment").map((call) => [call.args.recordId, call.args.fileName])).toEqual([["r2", "牙片.pdf"]]);
    // The records are read again: the record's list of files changed.
    expect(core.callsOf("get_records")).toHaveLength(2);
  });
});
