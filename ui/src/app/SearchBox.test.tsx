// The sidebar's search box against the fake core: what it asks, when, what
// it shows, and where a hit leads.
import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { AppShell } from "./AppShell";
import { SEARCH_PAUSE_MS } from "./SearchBox";
import { deferred, installFakeCore, labPanel, medication, member, record, type Handlers } from "../testing/fake-core";
import { shippedCatalogue } from "../testing/labCatalogue";
import { usePageStore } from "../store/page-store";
import type { SearchHit } from "../generated/contract";

function hit(fields: Partial<SearchHit> & { id: string }): SearchHit {
  return {
    kind: "record",
    member_id: "m1",
    member_name: "妈妈",
    title: "年度体检",
    snippet: "",
    date: "2025-03-01",
    opens: "record",
    opens_id: fields.id,
    ...fields,
  };
}

const family = [member({ id: "m1", name: "妈妈", is_default: true }), member({ id: "m2", name: "小明" })];

function startApp(handlers: Handlers) {
  const core = installFakeCore({
    check_has_master_password: () => true,
    get_settings: () => ({ auto_lock_minutes: 30, default_member_id: "" }),
    get_all_members: () => family,
    get_summary: () => ({
      member_count: 2,
      total_records: 0,
      total_vitals: 0,
      allergies_count: 0,
      medications_count: 0,
      plans_count: 0,
      current_plans_count: 0,
      latest_vitals: null,
    }),
    get_records: () => [],
    get_vitals: () => [],
    ...handlers,
  });
  usePageStore.setState({ view: "main", page: "dashboard", currentMemberId: "m1", members: family });
  render(<AppShell />);
  return core;
}

function type(text: string) {
  fireEvent.change(screen.getByRole("searchbox", { name: "搜索" }), { target: { value: text } });
}

/** Lets the typing pause pass and the answers arrive. */
async function pause() {
  await act(() => new Promise((resolve) => setTimeout(resolve, SEARCH_PAUSE_MS + 30)));
}

function results() {
  return screen.getByRole("region", { name: "搜索结果" });
}

describe("the search box", () => {
  it("searches the current member once typing pauses, as typed (full-width included), and lists the hits", async () => {
    const core = startApp({
      search: (args) =>
        args.text === "血脂 ＬＤＬ" ? [hit({ id: "r1", title: "年度体检", snippet: "…血脂偏高，LDL-C 3.9" })] : [],
    });
    await act(async () => {});
    type("血");
    type("血脂");
    type("血脂 ＬＤＬ");
    expect(core.callsOf("search")).toEqual([]);
    await pause();
    expect(core.callsOf("search").map((c) => c.args)).toEqual([{ text: "血脂 ＬＤＬ", memberId: "m1" }]);
    const shown = within(results());
    expect(shown.getByRole("button", { name: /年度体检/ }).textContent).toBe("档案年度体检2025-03-01…血脂偏高，LDL-C 3.9");
  });

  it("never lets an older text's answer replace a newer one's", async () => {
    const slow = deferred<SearchHit[]>();
    startApp({
      search: (args) => (args.text === "血" ? slow.promise : [hit({ id: "r2", title: "血脂复查" })]),
    });
    await act(async () => {});
    type("血");
    await pause();
    type("血脂");
    await pause();
    expect(within(results()).getByRole("button", { name: /血脂复查/ })).toBeTruthy();
    await act(async () => slow.resolve([hit({ id: "r9", title: "血常规" })]));
    expect(within(results()).queryByRole("button", { name: /血常规/ })).toBeNull();
    expect(within(results()).getByRole("button", { name: /血脂复查/ })).toBeTruthy();
  });

  // While the answer to what is typed is awaited, what the panel shows of the older answer.
  const waits: { what: string; older: SearchHit[]; kept: string[] }[] = [
    { what: "older hits are kept greyed", older: [hit({ id: "r9", title: "血常规" })], kept: ["血常规"] },
    { what: "an older text's nothing-found line is not kept", older: [], kept: [] },
  ];
  for (const wait of waits) {
    it(`while a newer text waits, it says 正在搜索…: ${wait.what}`, async () => {
      const newer = deferred<SearchHit[]>();
      startApp({ search: (args) => (args.text === "血" ? wait.older : newer.promise) });
      await act(async () => {});
      type("血");
      await pause();
      expect(within(results()).queryByRole("status")).toBeNull();
      type("血脂");
      await pause();
      const shown = within(results());
      expect(shown.getByRole("status").textContent).toBe("正在搜索…");
      expect(shown.queryByText(/没有找到/)).toBeNull();
      expect(shown.queryAllByRole("button", { name: /血常规/ }).map((b) => b.closest("ul")?.getAttribute("aria-busy"))).toEqual(
        wait.kept.map(() => "true"),
      );
      await act(async () => newer.resolve([hit({ id: "r2", title: "血脂复查" })]));
      expect(within(results()).queryByRole("status")).toBeNull();
      expect(within(results()).getByRole("button", { name: /血脂复查/ }).closest("ul")?.getAttribute("aria-busy")).toBe("false");
      expect(within(results()).queryByRole("button", { name: /血常规/ })).toBeNull();
    });
  }

  it("Enter pressed before the answer is in opens the first hit of what is typed, not of the older text", async () => {
    const newer = deferred<SearchHit[]>();
    startApp({
      search: (args) => (args.text === "血" ? [hit({ id: "r9", title: "血常规" })] : newer.promise),
      get_records: () => [record({ id: "r9", title: "血常规" }), record({ id: "r2", title: "血脂复查" })],
    });
    await act(async () => {});
    type("血");
    await pause();
    type("血脂");
    fireEvent.keyDown(screen.getByRole("searchbox", { name: "搜索" }), { key: "Enter" });
    await act(async () => {});
    expect(usePageStore.getState().page).toBe("dashboard");
    await pause();
    await act(async () => newer.resolve([hit({ id: "r2", title: "血脂复查" })]));
    await act(async () => {});
    expect(usePageStore.getState().page).toBe("records");
    expect(screen.getByRole("button", { name: "收起“血脂复查”" }).getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByRole("button", { name: "展开“血常规”" }).getAttribute("aria-expanded")).toBe("false");
  });

  it("Escape after such an Enter closes the results and opens nothing when the answer comes", async () => {
    const newer = deferred<SearchHit[]>();
    startApp({ search: (args) => (args.text === "血" ? [hit({ id: "r9", title: "血常规" })] : newer.promise) });
    await act(async () => {});
    type("血");
    await pause();
    type("血脂");
    const box = screen.getByRole("searchbox", { name: "搜索" });
    fireEvent.keyDown(box, { key: "Enter" });
    fireEvent.keyDown(box, { key: "Escape" });
    await pause();
    await act(async () => newer.resolve([hit({ id: "r2", title: "血脂复查" })]));
    expect(usePageStore.getState().page).toBe("dashboard");
    expect(screen.queryByRole("region", { name: "搜索结果" })).toBeNull();
  });

  it("after the scope changes, the hits are greyed until the whole family's answer is in", async () => {
    const family = deferred<SearchHit[]>();
    startApp({
      search: (args) => (args.memberId === "" ? family.promise : [hit({ id: "r1", title: "年度体检" })]),
    });
    await act(async () => {});
    type("体检");
    await pause();
    fireEvent.click(within(screen.getByRole("group", { name: "搜索范围" })).getByRole("button", { name: "全家" }));
    await pause();
    expect(within(results()).getByRole("status").textContent).toBe("正在搜索…");
    await act(async () =>
      family.resolve([hit({ id: "r1", title: "年度体检" }), hit({ id: "r5", member_id: "m2", member_name: "小明", title: "入学体检" })]),
    );
    expect(within(results()).queryByRole("status")).toBeNull();
    expect(within(results()).getAllByRole("button", { name: /体检/ }).map((b) => b.closest("ul")?.getAttribute("aria-busy"))).toEqual(["false", "false"]);
  });

  it("searches the whole family under 全家 and names whose each hit is", async () => {
    const core = startApp({
      search: (args) =>
        args.memberId === "" ? [hit({ id: "r5", member_id: "m2", member_name: "小明", title: "疫苗接种", date: "2024-09-01" })] : [],
    });
    await act(async () => {});
    type("疫苗");
    await pause();
    expect(within(results()).getByText("没有找到与“疫苗”有关的内容")).toBeTruthy();
    const scopes = within(screen.getByRole("group", { name: "搜索范围" }));
    expect(scopes.getByRole("button", { name: "妈妈" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(scopes.getByRole("button", { name: "全家" }));
    await pause();
    expect(core.callsOf("search").map((c) => c.args.memberId)).toEqual(["m1", ""]);
    expect(within(results()).getByRole("button", { name: /疫苗接种/ }).textContent).toContain("小明 · 2024-09-01");
  });

  it("opens a hit on the records page of its member, the record opened", async () => {
    const core = startApp({
      search: () => [hit({ id: "r7", member_id: "m2", member_name: "小明", title: "血脂复查" })],
      get_records: (args) =>
        args.memberId === "m2"
          ? [
              record({ id: "r6", member_id: "m2", title: "感冒" }),
              record({ id: "r7", member_id: "m2", title: "血脂复查", content: "血脂偏高" }),
            ]
          : [],
    });
    await act(async () => {});
    type("血脂");
    await pause();
    fireEvent.click(within(results()).getByRole("button", { name: /血脂复查/ }));
    await act(async () => {});
    expect(usePageStore.getState().page).toBe("records");
    expect(usePageStore.getState().currentMemberId).toBe("m2");
    expect(core.callsOf("get_records").at(-1)?.args).toEqual({ memberId: "m2", recordType: "" });
    expect(screen.getByRole("button", { name: "收起“血脂复查”" }).getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByRole("button", { name: "展开“感冒”" }).getAttribute("aria-expanded")).toBe("false");
    expect(screen.getByText("血脂偏高")).toBeTruthy();
    expect(screen.queryByRole("region", { name: "搜索结果" })).toBeNull();
  });

  // Each kind of hit opens its item on its own page, for the hit's member.
  const openings: {
    what: string;
    found: SearchHit;
    page: string;
    shown: () => void;
  }[] = [
    {
      what: "a lab panel opens on 化验, expanded",
      found: hit({ kind: "lab_panel", id: "p2", opens: "lab_panel", member_id: "m2", title: "血脂四项", date: "2025-02-01" }),
      page: "labs",
      shown: () =>
        expect(screen.getByRole("button", { name: "收起“血脂四项”（2025-02-01）" }).getAttribute("aria-expanded")).toBe("true"),
    },
    {
      what: "a medicine plan opens on 用药, in its editor",
      found: hit({ kind: "medication", id: "d2", opens: "medication", member_id: "m2", title: "阿托伐他汀钙片" }),
      page: "medications",
      shown: () => {
        const editor = screen.getByRole("dialog", { name: "编辑 小明 的用药计划" });
        expect(within(editor).getByDisplayValue("阿托伐他汀钙片")).toBeTruthy();
      },
    },
    {
      what: "a file opens the record that holds it",
      found: hit({ kind: "attachment", id: "a1", opens: "record", opens_id: "r7", member_id: "m2", title: "血脂化验单.pdf" }),
      page: "records",
      shown: () => expect(screen.getByRole("button", { name: "收起“血脂复查”" }).getAttribute("aria-expanded")).toBe("true"),
    },
  ];
  for (const opening of openings) {
    it(`opens the hit: ${opening.what}`, async () => {
      startApp({
        search: () => [opening.found],
        get_records: (args) =>
          args.memberId === "m2" ? [record({ id: "r6", member_id: "m2", title: "感冒" }), record({ id: "r7", member_id: "m2", title: "血脂复查" })] : [],
        get_lab_catalogue: () => shippedCatalogue,
        get_lab_panels: (args) =>
          args.memberId === "m2"
            ? [
                labPanel({ id: "p1", member_id: "m2", title: "肝功能", date: "2025-03-01" }, [["alt", "45", "U/L", "9-50", ""]]),
                labPanel({ id: "p2", member_id: "m2", title: "血脂四项", date: "2025-02-01" }, [["tc", "5.8", "mmol/L", "3.1-5.2", "high"]]),
              ]
            : [],
        get_medications: (args) =>
          args.memberId === "m2" ? [medication({ id: "d1", member_id: "m2", name: "二甲双胍" }), medication({ id: "d2", member_id: "m2", name: "阿托伐他汀钙片" })] : [],
        get_dose_log: () => [],
        list_attachments: () => [],
      });
      await act(async () => {});
      type("血脂");
      await pause();
      fireEvent.click(within(results()).getByRole("button", { name: new RegExp(opening.found.title) }));
      await act(async () => {});
      await act(async () => {});
      expect(usePageStore.getState().page).toBe(opening.page);
      expect(usePageStore.getState().currentMemberId).toBe("m2");
      opening.shown();
      expect(usePageStore.getState().itemToOpen).toBeNull();
    });
  }

  it("says so in place when the search fails", async () => {
    startApp({
      search: () => {
        throw new Error("database disk image is malformed");
      },
    });
    await act(async () => {});
    type("体检");
    await pause();
    expect(within(results()).getByRole("alert").textContent).toBe("搜索失败。（database disk image is malformed）");
  });
});
