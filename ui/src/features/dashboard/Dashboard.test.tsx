import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Dashboard } from "./Dashboard";
import { installFakeCore, member, record, vital } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { DueItem, FamilyMember, HealthSummary, MedicalRecord, VitalSign } from "../../types";

function summary(fields: Partial<HealthSummary> = {}): HealthSummary {
  return {
    member_count: 2,
    total_records: 3,
    total_vitals: 4,
    allergies_count: 1,
    medications_count: 0,
    plans_count: 0,
    current_plans_count: 0,
    latest_vitals: null,
    ...fields,
  };
}

async function renderDashboard(
  members: FamilyMember[],
  answer: HealthSummary = summary(),
  data: { vitals?: VitalSign[]; allergies?: MedicalRecord[]; due?: DueItem[] } = {},
) {
  const core = installFakeCore({
    get_all_members: () => members,
    get_summary: () => answer,
    get_vitals: () => data.vitals ?? [],
    get_records: (args) => (args.recordType === "allergy" ? (data.allergies ?? []) : []),
    get_due_items: () => data.due ?? [],
  });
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
    [[["a", true], ["b", false]], "gone", "a"], // a member that no longer exists gives way to the default one
  ] as [[string, boolean][], string, string][])(
    "members %j with %j current make %j current and ask its summary",
    async (list, before, after) => {
      usePageStore.setState({ currentMemberId: before });
      const core = await renderDashboard(list.map(([id, is_default]) => member({ id, is_default })));
      expect(usePageStore.getState().currentMemberId).toBe(after);
      expect(summaryIds(core).at(-1)).toBe(after);
      expect(summaryIds(core)).not.toContain("gone");
    },
  );

  it("with no members: no selector, no summary call, the empty-state text", async () => {
    const core = await renderDashboard([]);
    expect(usePageStore.getState().currentMemberId).toBe("");
    expect(screen.queryByRole("combobox")).toBeNull();
    expect(core.callsOf("get_summary")).toEqual([]);
    expect(screen.getByText("暂无数据，请先添加家庭成员")).toBeTruthy();
  });

  it("names the member in the switcher; switching it reloads the overview for the other member", async () => {
    const core = await renderDashboard([member({ id: "a", name: "甲" }), member({ id: "b", name: "乙" })]);
    const select = screen.getByRole("combobox", { name: "成员" }) as HTMLSelectElement;
    expect(Array.from(select.options).map((o) => [o.value, o.text])).toEqual([
      ["a", "甲"],
      ["b", "乙"],
    ]);
    expect(select.selectedOptions[0].text).toBe("甲");
    fireEvent.change(select, { target: { value: "b" } });
    await act(async () => {});
    expect(usePageStore.getState().currentMemberId).toBe("b");
    expect(summaryIds(core)).toEqual(["a", "b"]);
    expect(core.callsOf("get_vitals").map((c) => c.args.memberId)).toEqual(["a", "b"]);
  });
});

describe("dashboard: overview", () => {
  it("shows the counts, the family card as the whole family, allergy names and the medication banner", async () => {
    await renderDashboard([member({ id: "a" })], summary({ medications_count: 2, allergies_count: 2 }), {
      allergies: [record({ id: "r1", title: "青霉素", record_type: "allergy" }), record({ id: "r2", title: "花生", record_type: "allergy" })],
    });
    for (const [label, value] of [
      ["全家成员", "2"],
      ["体征记录", "4"],
      ["健康档案", "3"],
      ["过敏项", "2"],
    ]) {
      expect(screen.getByText(label).previousSibling?.textContent).toBe(value);
    }
    const allergies = screen.getByRole("region", { name: "过敏" });
    expect(within(allergies).getAllByRole("listitem").map((item) => item.textContent)).toEqual(["青霉素", "花生"]);
    expect(screen.getByText("当前有").parentElement?.textContent).toBe("当前有2种常用药记录");
  });

  it.each([
    [{ plans_count: 3, current_plans_count: 2 }, "当前在服2种药"],
    [{ plans_count: 1, current_plans_count: 0 }, "当前没有在服的药"],
  ])("with medicine plans the banner counts the current ones, not the 常用药 records (%j)", async (counts, text) => {
    await renderDashboard([member({ id: "a" })], summary({ medications_count: 4, ...counts }));
    const banner = screen.getByText(/当前/).parentElement;
    expect(banner?.textContent).toBe(text);
  });

  it("keeps the family's count apart from the member's, named; the allergies come before the latest values", async () => {
    usePageStore.setState({ currentMemberId: "" });
    await renderDashboard([member({ id: "a", name: "李国强", is_default: true })], summary({ member_count: 5 }), {
      vitals: [vital({ id: "v", date: "2025-02-05", systolic: 120, diastolic: 80 })],
      allergies: [record({ id: "r1", title: "青霉素", record_type: "allergy" })],
    });
    const cardsOf = (group: string) =>
      Array.from(screen.getByRole("group", { name: group }).querySelectorAll("[data-card]")).map((card) => card.textContent);
    expect(cardsOf("全家")).toEqual(["5全家成员"]);
    expect(cardsOf("李国强的记录")).toEqual(["4体征记录", "3健康档案", "1过敏项"]);
    const allergies = screen.getByRole("region", { name: "过敏" });
    const latest = screen.getByRole("region", { name: "最近体征" });
    expect(allergies.compareDocumentPosition(latest) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it("shows the latest value of each measurement, flagged in words, each with its own date", async () => {
    await renderDashboard([member({ id: "a" })], summary(), {
      // Newest first, as the core lists them: the weight and height are two days older than the pressure.
      vitals: [
        vital({ id: "new", date: "2025-02-05", systolic: 150, diastolic: 95 }),
        vital({ id: "old", date: "2025-02-03", height: 170.5, weight: 65, systolic: 118, diastolic: 76 }),
      ],
    });
    const panel = screen.getByRole("region", { name: "最近体征" });
    const items = Array.from(panel.querySelectorAll("[data-measurement]")).map((item) => item.textContent);
    expect(items).toEqual(["血压150/95mmHg高2025-02-05", "体重65kg2025-02-03", "身高170.5cm2025-02-03"]);
  });

  it("says which context the latest blood sugar was taken in", async () => {
    await renderDashboard([member({ id: "a" })], summary(), {
      vitals: [{ ...vital({ id: "s", date: "2025-02-05", time: "13:30", blood_sugar: 11.2 }), context: "after_meal" }],
    });
    const item = screen.getByRole("region", { name: "最近体征" }).querySelector('[data-measurement="blood_sugar"]');
    expect(item?.textContent).toBe("血糖餐后11.2mmol/L高2025-02-05 13:30");
  });

  it("without measurements, allergies or medications says so and shows no latest panel", async () => {
    await renderDashboard([member({ id: "a" })]);
    expect(screen.getByText("过敏项")).toBeTruthy();
    expect(screen.queryByRole("region", { name: "最近体征" })).toBeNull();
    expect(screen.getByText("未记录过敏。")).toBeTruthy();
    expect(screen.queryByText("当前有")).toBeNull();
  });
});

function due(fields: Partial<DueItem> & { key: string; member_id: string }): DueItem {
  return {
    title: fields.key,
    due_date: "2025-03-20",
    state: "due_soon",
    source: "schedule",
    done_date: "",
    not_applicable: false,
    rescheduled: false,
    recurring_id: "",
    ...fields,
  };
}

describe("dashboard: 近期待办", () => {
  const family = [member({ id: "mum", name: "王芳", is_default: true }), member({ id: "kid", name: "李小雨" })];

  it("lists at the top what is overdue or due soon across the family, the overdue first, each with its member", async () => {
    usePageStore.setState({ currentMemberId: "" });
    const core = await renderDashboard(family, summary(), {
      due: [
        due({ key: "schedule:百白破:1", member_id: "kid", title: "百白破疫苗 第1剂", due_date: "2025-03-31" }),
        due({ key: "recurring:d", member_id: "mum", title: "牙科检查", state: "overdue", due_date: "2025-01-10" }),
        due({ key: "schedule:麻腮风:1", member_id: "kid", title: "麻腮风疫苗 第1剂", state: "later" }),
        due({ key: "schedule:乙肝:1", member_id: "kid", title: "乙肝疫苗 第1剂", state: "done" }),
      ],
    });
    expect(core.callsOf("get_due_items").at(-1)?.args).toEqual({ memberId: "" });
    const panel = screen.getByRole("region", { name: "近期待办" });
    const rows = within(panel).getAllByRole("listitem").map((row) => row.textContent);
    expect(rows).toEqual([expect.stringContaining("已逾期王芳牙科检查2025-01-10"), expect.stringContaining("即将到期李小雨百白破疫苗 第1剂2025-03-31")]);
    // At the top: before the counts.
    const counts = screen.getByRole("group", { name: "全家" });
    expect(panel.compareDocumentPosition(counts) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it("opens the member's 待办事项 from an item, and says so when nothing is due", async () => {
    usePageStore.setState({ currentMemberId: "" });
    await renderDashboard(family, summary(), {
      due: [due({ key: "schedule:百白破:1", member_id: "kid", title: "百白破疫苗 第1剂" })],
    });
    fireEvent.click(within(screen.getByRole("region", { name: "近期待办" })).getByRole("button", { name: /百白破/ }));
    expect(usePageStore.getState().currentMemberId).toBe("kid");
    expect(usePageStore.getState().page).toBe("due");
  });

  it("says that nothing is due rather than listing what is done or later", async () => {
    usePageStore.setState({ currentMemberId: "" });
    await renderDashboard(family, summary(), { due: [due({ key: "a", member_id: "kid", state: "later" })] });
    expect(within(screen.getByRole("region", { name: "近期待办" })).getByText("近期没有到期或逾期的事项。")).toBeTruthy();
  });

  it("shows five and offers the rest on the 待办事项 page", async () => {
    usePageStore.setState({ currentMemberId: "" });
    const many = Array.from({ length: 7 }, (_, index) =>
      due({ key: `k${index}`, member_id: "kid", due_date: `2025-03-2${index}` }),
    );
    await renderDashboard(family, summary(), { due: many });
    const panel = screen.getByRole("region", { name: "近期待办" });
    expect(within(panel).getAllByRole("listitem")).toHaveLength(5);
    expect(within(panel).getByRole("button", { name: "查看全部 7 项" })).toBeTruthy();
  });
});
