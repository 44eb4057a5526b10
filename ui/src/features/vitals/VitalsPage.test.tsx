import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { VitalsPage } from "./VitalsPage";
import { Toasts } from "../../components/Toasts";
import { installFakeCore, member, vital } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { VitalSign } from "../../types";
import { vitalRowItems } from "./vitalRowItems";

describe("vitals: row texts", () => {
  it.each([
    [{ height: 170.5, weight: 65 }, ["身高：170.5 cm", "体重：65 kg"]],
    [{ systolic: 120, diastolic: 80, heart_rate: 72 }, ["血压：120/80 mmHg", "心率：72 次/分"]],
    [{ systolic: 120 }, ["血压：120/– mmHg"]],
    [{ diastolic: 80 }, []],
    [{ blood_sugar: 5.6 }, ["血糖：5.6 mmol/L"]],
    [{ height: 0, weight: 0, systolic: 0, heart_rate: 0, blood_sugar: 0 }, []],
    [
      { height: 180, weight: 72.25, systolic: 118, diastolic: 76, heart_rate: 60, blood_sugar: 4.8 },
      ["身高：180 cm", "体重：72.25 kg", "血压：118/76 mmHg", "心率：60 次/分", "血糖：4.8 mmol/L"],
    ],
  ])("%j shows %j", (fields, texts) => {
    expect(vitalRowItems(vital(fields))).toEqual(texts);
  });
});

async function renderVitals(list: VitalSign[]) {
  const stored = list.map((v) => ({ ...v }));
  let deleted: VitalSign[] = [];
  const core = installFakeCore({
    get_all_members: () => [member({ id: "m1", name: "李国强" }), member({ id: "m2", name: "王芳" })],
    get_vitals: (args) => (args.memberId === "m1" ? stored.map((v) => ({ ...v })) : []),
    create_vital: (args) => {
      stored.unshift(args.vital as VitalSign);
      return null;
    },
    update_vital: () => null,
    // A deletion keeps the measurement as deleted item 7, which restore_deleted_item puts back.
    delete_vital: (args) => {
      deleted = stored.splice(
        stored.findIndex((v) => v.id === args.id),
        1,
      );
      return 7;
    },
    restore_deleted_item: (args) => {
      if (args.id !== 7 || deleted.length === 0) throw new Error("无法恢复: 最近删除中已没有这一项");
      stored.unshift(...deleted);
      deleted = [];
      return null;
    },
  });
  usePageStore.setState({ currentMemberId: "m1" });
  render(
    <>
      <VitalsPage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return core;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe("vitals page", () => {
  it("asks to add a member first when the family is empty, and asks for nothing but the family", async () => {
    const core = installFakeCore({ get_all_members: () => [] });
    render(<VitalsPage />);
    await act(async () => {});
    expect(screen.getByText("请先添加家庭成员")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
    expect(core.calls.map((c) => c.cmd)).toEqual(["get_all_members"]);
  });

  it("with no member current yet, takes the family's default member and shows its data", async () => {
    const core = installFakeCore({
      get_all_members: () => [member({ id: "m1", name: "李国强", is_default: true })],
      get_vitals: () => [vital({ weight: 70 })],
    });
    render(<VitalsPage />);
    await act(async () => {});
    expect(usePageStore.getState().currentMemberId).toBe("m1");
    expect(core.callsOf("get_vitals").map((c) => c.args.memberId)).toEqual(["m1"]);
    expect(screen.getByRole("listitem").textContent).toContain("体重：70 kg");
  });

  it("names the member whose data it shows, and draws each row's date, values and notes", async () => {
    await renderVitals([
      vital({ systolic: 116, diastolic: 76, notes: "饭后" }),
      vital({ id: "v3", date: "2025-02-01", time: "21:05", context: "before_sleep" }),
      vital({ id: "v2", date: "2025-02-01", time: "07:30" }),
    ]);
    expect((screen.getByRole("combobox", { name: "成员" }) as HTMLSelectElement).selectedOptions[0].text).toBe("李国强");
    const rows = screen.getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual([
      "2025-03-01血压：116/76 mmHg饭后",
      "2025-02-01 21:05 · 睡前",
      "2025-02-01 07:30",
    ]);
  });

  // A note of a few lines is shown whole; a long one is clamped, and "展开全文" shows it all.
  it.each([
    ["a short note", "饭后散步半小时", false],
    ["3,300 characters", "头晕，".repeat(1100), true],
    ["four short lines", "早\n中\n晚\n夜", true],
  ])("%s: clamped %s", async (_what, notes, clamped) => {
    await renderVitals([vital({ systolic: 120, diastolic: 80, notes })]);
    const row = screen.getByRole("listitem");
    const text = row.querySelector("[data-clamped]");
    expect(text !== null).toBe(clamped);
    expect(row.textContent).toContain(notes);
    if (!clamped) return expect(within(row).queryByRole("button", { name: "展开全文" })).toBeNull();
    fireEvent.click(within(row).getByRole("button", { name: "展开全文" }));
    expect(row.querySelector("[data-clamped]")).toBeNull();
    expect(within(row).getByRole("button", { name: "收起" }).getAttribute("aria-expanded")).toBe("true");
  });

  it("draws a window's worth of a long list, newest first, not every row", async () => {
    const list = Array.from({ length: 3650 }, (_, day) => vital({ id: `v${day}`, notes: `第${day}天` }));
    await renderVitals(list);
    const rows = screen.getAllByRole("listitem");
    expect(rows.length).toBeGreaterThan(5);
    expect(rows.length).toBeLessThan(40);
    expect(rows[0].textContent).toContain("第0天");
  });

  it("a new measurement for the named member: the local date, integers truncated, decimals kept", async () => {
    const zone = process.env.TZ;
    process.env.TZ = "Asia/Shanghai";
    try {
      vi.useFakeTimers({ toFake: ["Date"] });
      // 07:30 on March 2nd in UTC+8, still March 1st in UTC.
      vi.setSystemTime(new Date("2025-03-01T23:30:00.000Z"));
      const core = await renderVitals([]);
      expect(screen.getByText("暂无体征记录")).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "记录体征" }));
      expect(screen.getByRole("dialog", { name: "为 李国强 记录体征" })).toBeTruthy();
      expect(field("日期").value).toBe("2025-03-02");
      fireEvent.change(field("收缩压（mmHg）"), { target: { value: "120.7" } });
      fireEvent.change(field("舒张压（mmHg）"), { target: { value: "80" } });
      fireEvent.change(field("体重"), { target: { value: "65.25" } });
      expect([field("收缩压（mmHg）").value, field("体重").value]).toEqual(["120.7", "65.25"]);
      fireEvent.submit(screen.getByRole("button", { name: "保存" }));
      await act(async () => {});
      const sent = core.callsOf("create_vital")[0].args.vital as VitalSign;
      expect(sent).toMatchObject({
        member_id: "m1",
        date: "2025-03-02",
        systolic: 120,
        diastolic: 80,
        weight: 65.25,
        heart_rate: null,
        height: null,
        blood_sugar: null,
        notes: "",
        created_at: "2025-03-01T23:30:00.000Z",
        updated_at: "2025-03-01T23:30:00.000Z",
      });
      expect(sent.id).toHaveLength(36);
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(core.callsOf("get_vitals")).toHaveLength(2);
    } finally {
      process.env.TZ = zone;
    }
  });

  it("refuses implausible values at their fields and saves nothing", async () => {
    const core = await renderVitals([]);
    fireEvent.click(screen.getByRole("button", { name: "记录体征" }));
    fireEvent.change(field("收缩压（mmHg）"), { target: { value: "1380" } });
    fireEvent.change(field("舒张压（mmHg）"), { target: { value: "86" } });
    fireEvent.change(field("日期"), { target: { value: "2025-02-30" } });
    fireEvent.submit(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("create_vital")).toEqual([]);
    expect(field("收缩压（mmHg）").getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByText("收缩压应在 50–260 mmHg 之间")).toBeTruthy();
    expect(screen.getByText("请按 年-月-日 填写日期，如 2026-03-08")).toBeTruthy();
    fireEvent.change(field("收缩压（mmHg）"), { target: { value: "80" } });
    fireEvent.change(field("日期"), { target: { value: "2025-2-3" } });
    expect(screen.getByText("收缩压应高于舒张压")).toBeTruthy();
    fireEvent.change(field("收缩压（mmHg）"), { target: { value: "138" } });
    fireEvent.submit(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("create_vital")[0].args.vital).toMatchObject({ systolic: 138, diastolic: 86, date: "2025-02-03" });
  });

  it("an edit keeps id and created_at, is stamped now, and a failure keeps the dialog open with the edits", async () => {
    const core = await renderVitals([vital({ height: 170, weight: 70 })]);
    core.handlers.update_vital = () => {
      throw new Error("数据库错误");
    };
    fireEvent.click(screen.getByRole("button", { name: "编辑" }));
    expect(screen.getByRole("dialog", { name: "编辑 李国强 的体征" })).toBeTruthy();
    expect(field("身高（cm）").value).toBe("170");
    fireEvent.change(field("体重"), { target: { value: "" } });
    fireEvent.submit(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    const sent = core.callsOf("update_vital")[0].args.vital as VitalSign;
    expect(sent).toEqual({ ...vital({ height: 170, weight: null }), updated_at: sent.updated_at });
    expect(sent.updated_at! > sent.created_at).toBe(true);
    expect(within(screen.getByRole("dialog")).getByRole("alert").textContent).toBe("数据库错误");
    expect(field("体重").value).toBe("");
    // The list still shows the stored value.
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "取消" }));
    expect(screen.getByRole("listitem").textContent).toContain("体重：70 kg");
  });

  it("a delete goes at once; 撤销 puts the same measurement back from the deleted items", async () => {
    const core = await renderVitals([vital({ weight: 70 })]);
    const confirm = vi.spyOn(window, "confirm");
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(confirm).not.toHaveBeenCalled();
    expect(core.callsOf("delete_vital")).toEqual([{ cmd: "delete_vital", args: { id: "v1" } }]);
    expect(screen.queryByRole("listitem")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe("已删除 2025-03-01 的体征记录。");
    fireEvent.click(screen.getByRole("button", { name: "撤销" }));
    await act(async () => {});
    // Put back from the deleted items the delete answered, not made anew.
    expect(core.callsOf("restore_deleted_item")).toEqual([{ cmd: "restore_deleted_item", args: { id: 7 } }]);
    expect(core.callsOf("create_vital")).toEqual([]);
    expect(screen.getByRole("listitem").textContent).toContain("体重：70 kg");
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("the member switcher changes whose measurements are listed", async () => {
    const core = await renderVitals([vital({ weight: 70 })]);
    fireEvent.change(screen.getByRole("combobox", { name: "成员" }), { target: { value: "m2" } });
    await act(async () => {});
    expect(usePageStore.getState().currentMemberId).toBe("m2");
    expect(core.callsOf("get_vitals").map((c) => c.args.memberId)).toEqual(["m1", "m2"]);
    expect(screen.getByText("暂无体征记录")).toBeTruthy();
  });
});

describe("vitals editor: what is typed is stored as meant", () => {
  // 09:30 local time on 2026-03-08.
  const now = new Date(2026, 2, 8, 9, 30);
  const empty = { height: null, weight: null, systolic: null, diastolic: null, heart_rate: null, blood_sugar: null };

  async function openEditor(list: VitalSign[] = []) {
    window.localStorage.clear();
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    const core = await renderVitals(list);
    fireEvent.click(screen.getByRole("button", { name: "记录体征" }));
    return core;
  }

  async function save() {
    fireEvent.submit(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
  }

  const type = (label: string, text: string) => fireEvent.change(field(label), { target: { value: text } });
  const chooseUnit = (label: string, unit: string) => fireEvent.change(screen.getByLabelText(`${label}单位`), { target: { value: unit } });

  it.each([
    // what is typed (label → text, or a unit chosen first), what is stored
    [{ "收缩压（mmHg）": "１２０", "舒张压（mmHg）": "８０" }, {}, { systolic: 120, diastolic: 80 }],
    [{ "体温（°C）": "３７．２", "血氧（%）": "９８" }, {}, { temperature: 37.2, oxygen_saturation: 98 }],
    [{ 体重: "142" }, { 体重: "jin" }, { weight: 71 }],
    [{ 体重: "１３１．５" }, { 体重: "jin" }, { weight: 65.75 }],
    [{ 血糖: "126" }, { 血糖: "mg/dL" }, { blood_sugar: 7 }],
    [{ 血糖: "6.1" }, {}, { blood_sugar: 6.1 }],
    [{ "心率（次/分）": "72", 时间: "下午3点", 日期: "２０２６年３月７日" }, {}, { heart_rate: 72, time: "15:00", date: "2026-03-07" }],
  ])("typed %j in the units %j saves %j", async (typed, units, stored) => {
    const core = await openEditor();
    for (const [label, unit] of Object.entries(units)) chooseUnit(label, unit);
    for (const [label, text] of Object.entries(typed)) type(label, text);
    await save();
    expect(core.callsOf("create_vital")).toHaveLength(1);
    expect(core.callsOf("create_vital")[0].args.vital).toMatchObject({ ...empty, date: "2026-03-08", time: "09:30", ...stored });
  });

  it.each([
    // what is typed, the field whose problem shows, the problem
    [{}, null, "请至少填写一项测量值"],
    [{ "收缩压（mmHg）": "12O" }, "收缩压（mmHg）", "请输入数字"],
    [{ "心率（次/分）": "72", 日期: "2026-03-09" }, "日期", "日期不能晚于今天"],
    [{ "心率（次/分）": "72", 日期: "2027年1月1日" }, "日期", "日期不能晚于今天"],
    [{ "心率（次/分）": "72", 时间: "10:00" }, "时间", "时间不能晚于现在"],
    [{ "心率（次/分）": "72", 时间: "早饭后" }, "时间", "请输入有效的时间，如 08:00"],
    [{ "体温（°C）": "101.3" }, "体温（°C）", "体温应在 30–45 °C 之间"],
  ])("typed %j is refused at %j: %s", async (typed, label, problem) => {
    const core = await openEditor();
    for (const [name, text] of Object.entries(typed)) type(name, text);
    await save();
    expect(core.callsOf("create_vital")).toEqual([]);
    expect(screen.getByText(problem)).toBeTruthy();
    if (label) expect(field(label).getAttribute("aria-invalid")).toBe("true");
  });

  it("after a refused °F temperature still offers its conversion", async () => {
    await openEditor();
    type("体温（°C）", "101.3");
    await save();
    expect(screen.getByText("体温应在 30–45 °C 之间")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "换算为 38.5 °C" }));
    expect(screen.queryByText("体温应在 30–45 °C 之间")).toBeNull();
  });

  it("shows a value typed in mg/dL in mmol/L as it is typed, and keeps the unit for the next reading", async () => {
    const core = await openEditor();
    chooseUnit("血糖", "mg/dL");
    type("血糖", "126");
    expect(screen.getByText("126 mg/dL = 7.0 mmol/L")).toBeTruthy();
    chooseUnit("体重", "jin");
    type("体重", "142");
    expect(screen.getByText("142 斤 = 71 公斤")).toBeTruthy();
    // A unit chosen after typing reads the typed text in it.
    chooseUnit("体重", "kg");
    expect(screen.queryByText(/斤 =/)).toBeNull();
    chooseUnit("体重", "jin");
    await save();
    expect(core.callsOf("create_vital")[0].args.vital).toMatchObject({ blood_sugar: 7, weight: 71 });

    // The next reading starts in mg/dL and 斤; a stored 7 mmol/L reads as 126 mg/dL.
    fireEvent.click(screen.getByRole("button", { name: "编辑" }));
    expect((screen.getByLabelText("血糖单位") as HTMLSelectElement).value).toBe("mg/dL");
    expect(field("血糖").value).toBe("126");
    expect(field("体重").value).toBe("142");
  });

  it("offers a temperature typed in °F in °C", async () => {
    const core = await openEditor();
    type("体温（°C）", "１０１．３");
    expect(screen.getByText(/像是华氏度/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "换算为 38.5 °C" }));
    expect(field("体温（°C）").value).toBe("38.5");
    expect(screen.queryByText(/像是华氏度/)).toBeNull();
    await save();
    expect(core.callsOf("create_vital")[0].args.vital).toMatchObject({ temperature: 38.5 });
  });

  it("asks once about a weight far from this week's, then saves it", async () => {
    const core = await openEditor([vital({ id: "v0", date: "2026-03-06", weight: 71 })]);
    type("体重", "142");
    await save();
    expect(core.callsOf("create_vital")).toEqual([]);
    expect(screen.getByText("确认数值？2026-03-06 记录为 71 kg，再按保存即存入")).toBeTruthy();
    // Another value far off is asked about again; the same value saved again is stored.
    type("体重", "140");
    expect(screen.queryByText(/确认数值/)).toBeNull();
    await save();
    expect(screen.getByText(/确认数值/)).toBeTruthy();
    expect(core.callsOf("create_vital")).toEqual([]);
    await save();
    expect(core.callsOf("create_vital")[0].args.vital).toMatchObject({ weight: 140 });
  });

  it("a new reading moved to an earlier day drops the time it proposed; a time typed stays", async () => {
    const core = await openEditor();
    expect(field("时间").value).toBe("09:30");
    type("日期", "2026-03-01");
    expect(field("时间").value).toBe("");
    type("时间", "8点半");
    type("日期", "2026-03-02");
    fireEvent.blur(field("时间"));
    expect(field("时间").value).toBe("08:30");
    type("心率（次/分）", "70");
    await save();
    expect(core.callsOf("create_vital")[0].args.vital).toMatchObject({ date: "2026-03-02", time: "08:30", heart_rate: 70 });
  });
});
