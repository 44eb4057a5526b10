import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { Dashboard } from "./Dashboard";
import { installFakeCore, member, vital } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { FamilyMember, HealthSummary } from "../../types";
import { latestVitalItems } from "./summaryItems";

function summary(fields: Partial<HealthSummary> = {}): HealthSummary {
  return {
    member_count: 2,
    total_records: 3,
    total_vitals: 4,
    allergies_count: 1,
    medications_count: 0,
    latest_vitals: null,
    ...fields,
  };
}

async function renderDashboard(members: FamilyMember[], answer: HealthSummary = summary()) {
  const core = installFakeCore({ get_all_members: () => members, get_summary: () => answer });
  render(<Dashboard />);
  await act(async () => {});
  return core;
}

const summaryIds = (core: ReturnType<typeof installFakeCore>) =>
  core.callsOf("get_summary").map((c) => c.args.memberId);

describe("dashboard: current member", () => {
  it.each([
    // members (id, default), current before, current after
    [[["a", false], ["b", true], ["c", true]], "", "b"],
    [[["a", false], ["b", false]], "", "a"],
    [[["a", false]], "", "a"],
    [[["a", true], ["b", false]], "b", "b"], // an existing choice is kept
    [[["a", true]], "gone", "gone"], // ...even when that member no longer exists
  ] as [[string, boolean][], string, string][])(
    "members %j with %j current make %j current and ask its summary",
    async (list, before, after) => {
      usePageStore.setState({ currentMemberId: before });
      const core = await renderDashboard(list.map(([id, is_default]) => member({ id, is_default })));
      expect(usePageStore.getState().currentMemberId).toBe(after);
      expect(summaryIds(core)).toEqual([after]);
    },
  );

  it("with no members: no selector, no summary call, the empty-state text", async () => {
    const core = await renderDashboard([]);
    expect(usePageStore.getState().currentMemberId).toBe("");
    expect(screen.queryByRole("combobox")).toBeNull();
    expect(core.callsOf("get_summary")).toEqual([]);
    expect(screen.getByText("暂无数据，请先添加家庭成员")).toBeTruthy();
  });

  it("the selector appears with two members and switching it reloads the summary", async () => {
    const core = await renderDashboard([member({ id: "a", name: "甲" }), member({ id: "b", name: "乙" })]);
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    expect(Array.from(select.options).map((o) => [o.value, o.text])).toEqual([
      ["a", "甲"],
      ["b", "乙"],
    ]);
    fireEvent.change(select, { target: { value: "b" } });
    await act(async () => {});
    expect(usePageStore.getState().currentMemberId).toBe("b");
    expect(summaryIds(core)).toEqual(["a", "b"]);
  });
});

describe("dashboard: summary", () => {
  it("shows the cards, the latest measurement and the medication banner", async () => {
    await renderDashboard(
      [member({ id: "a" })],
      summary({ medications_count: 2, latest_vitals: vital({ date: "2025-02-03", height: 170.5, weight: 65 }) }),
    );
    for (const [label, value] of [
      ["家庭成员", "2"],
      ["体征记录", "4"],
      ["健康档案", "3"],
      ["过敏项", "1"],
    ]) {
      expect(screen.getByText(label).previousSibling?.textContent).toBe(value);
    }
    expect(screen.getByText("最近体征 (2025-02-03)")).toBeTruthy();
    expect(screen.getByText("170.5 cm")).toBeTruthy();
    expect(screen.getByText("当前有").parentElement?.textContent).toBe("当前有2种常用药记录");
  });

  it("without a latest measurement or medications shows the cards only", async () => {
    await renderDashboard([member({ id: "a" })]);
    expect(screen.getByText("过敏项")).toBeTruthy();
    expect(screen.queryByText(/最近体征/)).toBeNull();
    expect(screen.queryByText("当前有")).toBeNull();
  });

  it.each([
    [{ height: 170.5, weight: 65 }, [["身高", "170.5 cm"], ["体重", "65 kg"]]],
    [{ systolic: 120, diastolic: 80 }, [["血压", "120/80"]]],
    [{ systolic: 120 }, [["血压", "120/"]]],
    [{ diastolic: 80 }, []],
    [{ height: 0, heart_rate: 72, blood_sugar: 5.6 }, [["心率", "72 bpm"], ["血糖", "5.6 mmol/L"]]],
  ])("latest measurement %j shows %j", (fields, items) => {
    expect(latestVitalItems(vital(fields)).map((i) => [i.label, i.value])).toEqual(items);
  });
});
