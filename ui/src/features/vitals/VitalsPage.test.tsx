import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { VitalsPage } from "./VitalsPage";
import { ErrorToast } from "../../components/ErrorToast";
import { installFakeCore, vital } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { VitalSign } from "../../types";
import { vitalRowItems } from "./vitalRowItems";

describe("vitals: row texts", () => {
  it.each([
    [{ height: 170.5, weight: 65 }, ["身高: 170.5cm", "体重: 65kg"]],
    [{ systolic: 120, diastolic: 80, heart_rate: 72 }, ["血压: 120/80", "心率: 72bpm"]],
    [{ systolic: 120 }, ["血压: 120/"]],
    [{ diastolic: 80 }, []],
    [{ blood_sugar: 5.6 }, ["血糖: 5.6"]],
    [{ height: 0, weight: 0, systolic: 0, heart_rate: 0, blood_sugar: 0 }, []],
    [
      { height: 180, weight: 72.25, systolic: 118, diastolic: 76, heart_rate: 60, blood_sugar: 4.8 },
      ["身高: 180cm", "体重: 72.25kg", "血压: 118/76", "心率: 60bpm", "血糖: 4.8"],
    ],
  ])("%j shows %j", (fields, texts) => {
    expect(vitalRowItems(vital(fields))).toEqual(texts);
  });
});

async function renderVitals(list: VitalSign[]) {
  const stored = list.map((v) => ({ ...v }));
  const core = installFakeCore({
    get_vitals: () => stored.map((v) => ({ ...v })),
    create_vital: () => null,
    update_vital: () => null,
    delete_vital: () => null,
  });
  usePageStore.setState({ currentMemberId: "m1" });
  render(
    <>
      <VitalsPage />
      <ErrorToast />
    </>,
  );
  await act(async () => {});
  return core;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe("vitals page", () => {
  it("asks to add a member first when none is current, and calls nothing", async () => {
    const core = installFakeCore({});
    render(<VitalsPage />);
    await act(async () => {});
    expect(screen.getByText("请先添加家庭成员")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
    expect(core.calls).toEqual([]);
  });

  it("draws each row's date, values and notes", async () => {
    await renderVitals([vital({ systolic: 120, notes: "饭后" }), vital({ id: "v2", date: "2025-02-01" })]);
    const rows = screen.getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual(["2025-03-01血压: 120/偏高饭后", "2025-02-01"]);
  });

  it("draws a window's worth of a long list, newest first, not every row", async () => {
    const list = Array.from({ length: 3650 }, (_, day) => vital({ id: `v${day}`, notes: `第${day}天` }));
    await renderVitals(list);
    const rows = screen.getAllByRole("listitem");
    expect(rows.length).toBeGreaterThan(5);
    expect(rows.length).toBeLessThan(40);
    expect(rows[0].textContent).toContain("第0天");
  });

  it("a new measurement: today's UTC date, integers truncated, decimals kept, zero kept", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2025-03-01T23:30:00.000Z"));
    const core = await renderVitals([]);
    expect(screen.getByText("暂无体征记录")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "记录体征" }));
    expect((screen.getByLabelText("日期") as HTMLInputElement).value).toBe("2025-03-01");
    fireEvent.change(field("收缩压"), { target: { value: "120.7" } });
    fireEvent.change(field("体重(kg)"), { target: { value: "65.25" } });
    fireEvent.change(field("心率"), { target: { value: "0" } });
    expect([field("收缩压").value, field("体重(kg)").value, field("心率").value]).toEqual(["120.7", "65.25", "0"]);
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    const sent = core.callsOf("create_vital")[0].args.vital as VitalSign;
    expect(sent).toMatchObject({
      member_id: "m1",
      date: "2025-03-01",
      systolic: 120,
      weight: 65.25,
      heart_rate: 0,
      height: null,
      diastolic: null,
      blood_sugar: null,
      notes: "",
      created_at: "2025-03-01T23:30:00.000Z",
    });
    expect(sent.id).toHaveLength(36);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(core.callsOf("get_vitals")).toHaveLength(2);
  });

  it("an edit keeps id and created_at, shows stored zero as 0, and a failure keeps the dialog open", async () => {
    const core = await renderVitals([vital({ height: 0, weight: 70 })]);
    core.handlers.update_vital = () => {
      throw new Error("数据库错误");
    };
    fireEvent.click(screen.getByRole("button", { name: "编辑" }));
    expect(screen.getByRole("dialog", { name: "编辑体征" })).toBeTruthy();
    expect(field("身高(cm)").value).toBe("0");
    fireEvent.change(field("体重(kg)"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("update_vital")[0].args.vital).toEqual(vital({ height: 0, weight: null }));
    expect(screen.getByRole("alert").textContent).toBe("数据库错误");
    expect(field("体重(kg)").value).toBe("");
    // The list still shows the stored value.
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "取消" }));
    expect(screen.getByRole("listitem").textContent).toContain("体重: 70kg");
  });

  it("deletes with one click, asking nothing", async () => {
    const core = await renderVitals([vital()]);
    const confirm = vi.spyOn(window, "confirm");
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(confirm).not.toHaveBeenCalled();
    expect(core.callsOf("delete_vital")).toEqual([{ cmd: "delete_vital", args: { id: "v1" } }]);
  });
});
