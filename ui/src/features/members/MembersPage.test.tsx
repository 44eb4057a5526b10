import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MembersPage } from "./MembersPage";
import { Toasts } from "../../components/Toasts";
import { installFakeCore, labPanel, member } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import type { FamilyMember } from "../../types";

/** A core that keeps its members in a list, as the real one keeps them in a table. */
function coreWithMembers(initial: FamilyMember[]) {
  let members = initial.map((m) => ({ ...m }));
  const core = installFakeCore({
    get_all_members: () => members.map((m) => ({ ...m })),
    get_lab_panels: () => [],
    update_member: (args) => {
      const changed = args.member as FamilyMember;
      members = members.map((m) => (m.id === changed.id ? changed : m));
      return null;
    },
    delete_member: (args) => {
      members = members.filter((m) => m.id !== args.id);
      return 1;
    },
    create_member: (args) => {
      members.push(args.member as FamilyMember);
      return null;
    },
  });
  return core;
}

function rowOf(name: string): HTMLElement {
  return screen.getByText(name).closest("[role=listitem]") as HTMLElement;
}

async function renderPage() {
  render(
    <>
      <MembersPage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
}

/** Clicks "设为默认" in the row of `name` and lets the answers arrive. */
async function makeDefault(name: string) {
  fireEvent.click(within(rowOf(name)).getByText("设为默认"));
  await act(async () => {});
}

/** What update_member was asked, as (id, is_default) pairs in order. */
function updates(core: ReturnType<typeof coreWithMembers>) {
  return core.callsOf("update_member").map((c) => {
    const m = c.args.member as FamilyMember;
    return [m.id, m.is_default];
  });
}

// Two members marked default: the core allows it, and the page must clear both.
const family = [
  member({ id: "a", name: "甲", is_default: true }),
  member({ id: "b", name: "乙" }),
  member({ id: "c", name: "丙", is_default: true }),
  member({ id: "d", name: "丁" }),
];

describe("members: set default", () => {
  it("clears every other default in list order, then marks the chosen one and makes it current", async () => {
    const core = coreWithMembers(family);
    usePageStore.setState({ currentMemberId: "a" });
    await renderPage();
    await makeDefault("丁");
    expect(updates(core)).toEqual([
      ["a", false],
      ["c", false],
      ["d", true],
    ]);
    expect(usePageStore.getState().currentMemberId).toBe("d");
    expect(core.callsOf("get_all_members")).toHaveLength(2);
    // Only the new default member lacks the button now.
    expect(within(rowOf("丁")).queryByText("设为默认")).toBeNull();
    expect(within(rowOf("甲")).getByText("设为默认")).toBeTruthy();
  });

  it("waits for each answer before sending the next update", async () => {
    const core = coreWithMembers(family);
    let release!: () => void;
    const update = core.handlers.update_member!;
    core.handlers.update_member = (args) =>
      new Promise((resolve) => {
        release = () => resolve(update(args));
      });
    await renderPage();
    await makeDefault("丁");
    expect(updates(core)).toEqual([["a", false]]);
    await act(async () => release());
    expect(updates(core)).toEqual([
      ["a", false],
      ["c", false],
    ]);
  });

  it("stops at the first failure: earlier updates stay, no reload, current member unchanged", async () => {
    const core = coreWithMembers(family);
    const update = core.handlers.update_member!;
    core.handlers.update_member = (args) => {
      if ((args.member as FamilyMember).id === "c") throw new Error("数据库错误");
      return update(args);
    };
    usePageStore.setState({ currentMemberId: "a" });
    await renderPage();
    await makeDefault("丁");
    expect(updates(core)).toEqual([
      ["a", false],
      ["c", false],
    ]);
    expect(screen.getByRole("alert").textContent).toBe("数据库错误");
    expect(usePageStore.getState().currentMemberId).toBe("a");
    expect(core.callsOf("get_all_members")).toHaveLength(1);
  });
});

describe("members: add and delete", () => {
  it("the first member added to an empty list is the default and current one; the next is not", async () => {
    const core = coreWithMembers([]);
    await renderPage();
    expect(screen.getByText("请添加至少一位家庭成员")).toBeTruthy();
    for (const name of ["张三", "李四"]) {
      fireEvent.click(screen.getByRole("button", { name: "添加成员" }));
      fireEvent.change(screen.getByPlaceholderText("姓名"), { target: { value: name } });
      fireEvent.click(screen.getByRole("button", { name: "保存" }));
      await act(async () => {});
    }
    const created = core.callsOf("create_member").map((c) => c.args.member as FamilyMember);
    expect(created.map((m) => [m.name, m.is_default, m.gender, m.relationship, m.birth_date])).toEqual([
      ["张三", true, "male", "self", ""],
      ["李四", false, "male", "self", ""],
    ]);
    expect(created[0].id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(created[0].created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    // A new member was last saved when it was made.
    expect(created.map((m) => m.updated_at)).toEqual(created.map((m) => m.created_at));
    expect(usePageStore.getState().currentMemberId).toBe(created[0].id);
  });

  it("an edit sends the chosen gender, relationship and birth date, keeping id, created_at and the default flag, stamped now", async () => {
    const stored = member({ id: "a", name: "甲", is_default: true });
    const core = coreWithMembers([stored]);
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "编辑" }));
    const editor = screen.getByRole("dialog", { name: "编辑成员 甲" });
    fireEvent.change(within(editor).getByLabelText("性别"), { target: { value: "female" } });
    fireEvent.change(within(editor).getByLabelText("关系"), { target: { value: "parent" } });
    // Typed digits make a date: no calendar clicks needed.
    fireEvent.change(within(editor).getByLabelText("出生日期"), { target: { value: "19600504" } });
    fireEvent.click(within(editor).getByRole("button", { name: "保存" }));
    await act(async () => {});
    const sent = core.callsOf("update_member").map((c) => c.args.member as FamilyMember);
    expect(sent).toEqual([
      { ...stored, gender: "female", relationship: "parent", birth_date: "1960-05-04", updated_at: sent[0].updated_at },
    ]);
    // The edit is stamped with the time of saving, later than the member's creation.
    expect(sent[0].updated_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(sent[0].updated_at! > stored.created_at).toBe(true);
    expect(core.callsOf("create_member")).toEqual([]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(rowOf("甲").textContent).toContain("父母");
  });

  it.each([
    // typed birth date, stored date or the problem shown
    ["１９６０年５月４日", { birth_date: "1960-05-04" }],
    ["1960/5/4", { birth_date: "1960-05-04" }],
    ["2026-03-09", { problem: "日期不能晚于今天" }],
    ["1060-05-04", { problem: "日期不能早于 1900 年" }],
  ])("a birth date typed %j on 2026-03-08: %j", async (typed, outcome) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 8, 9, 30));
    const core = coreWithMembers([]);
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "添加成员" }));
    fireEvent.change(screen.getByLabelText("姓名"), { target: { value: "王芳" } });
    fireEvent.change(screen.getByLabelText("出生日期"), { target: { value: typed } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    if ("birth_date" in outcome) {
      expect(core.callsOf("create_member")[0].args.member).toMatchObject({ birth_date: outcome.birth_date });
    } else {
      expect(core.callsOf("create_member")).toEqual([]);
      expect(screen.getByText(outcome.problem)).toBeTruthy();
    }
  });

  it("saving without a name says so at the field and keeps the dialog open; an empty birth date stays empty", async () => {
    const core = coreWithMembers([]);
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "添加成员" }));
    expect((screen.getByLabelText("出生日期") as HTMLInputElement).value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("create_member")).toEqual([]);
    expect(screen.getByRole("dialog", { name: "添加成员" })).toBeTruthy();
    expect(screen.getByLabelText("姓名").getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByText("请填写姓名")).toBeTruthy();
  });

  it.each([
    // current before, deleted, current after
    ["b", "b", "a"], // the default member takes over
    ["a", "a", "b"], // no default left: the first one left
    ["b", "d", "b"], // another member: unchanged
  ])("with %s current, deleting %s leaves %s current", async (current, deleted, after) => {
    const core = coreWithMembers([
      member({ id: "a", name: "甲", is_default: true }),
      member({ id: "b", name: "乙" }),
      member({ id: "d", name: "丁" }),
    ]);
    usePageStore.setState({ currentMemberId: current });
    await renderPage();
    const name = { a: "甲", b: "乙", d: "丁" }[deleted]!;
    fireEvent.click(within(rowOf(name)).getByRole("button", { name: "删除" }));
    const ask = screen.getByRole("alertdialog", { name: "删除成员" });
    expect(ask.textContent).toContain(`删除成员 ${name} 及其全部记录？`);
    fireEvent.click(within(ask).getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(core.callsOf("delete_member")).toEqual([{ cmd: "delete_member", args: { id: deleted } }]);
    expect(usePageStore.getState().currentMemberId).toBe(after);
    expect(screen.queryByText(name)).toBeNull();
  });

  it.each([
    // what get_summary answers, what the question says
    [{ total_vitals: 712, total_records: 5 }, "将同时删除 712 条体征记录和 5 条健康档案。"],
    [{ total_vitals: 0, total_records: 0 }, "将同时删除 0 条体征记录和 0 条健康档案。"],
    [null, "未能统计将同时删除的记录数。"],
    [{ total_vitals: 12, total_records: 2, panels: 3 }, "将同时删除 12 条体征记录、2 条健康档案和 3 张化验单。"],
  ] as [{ total_vitals: number; total_records: number; panels?: number } | null, string][])("the delete question counts what goes with her from the core: %j", async (given, sentence) => {
    const core = coreWithMembers([member({ id: "a", name: "外婆", is_default: true }), member({ id: "b", name: "乙" })]);
    const { panels = 0, ...counts } = given ?? { total_vitals: 0, total_records: 0 };
    core.handlers.get_lab_panels = () => Array.from({ length: panels }, (_, i) => labPanel({ id: `p${i}`, member_id: "a" }));
    core.handlers.get_summary = () => {
      if (given === null) throw new Error("数据库错误: disk I/O error");
      return { member_count: 2, allergies_count: 0, medications_count: 0, latest_vitals: null, plans_count: 0, current_plans_count: 0, ...counts };
    };
    await renderPage();
    fireEvent.click(within(rowOf("外婆")).getByRole("button", { name: "删除" }));
    const ask = screen.getByRole("alertdialog", { name: "删除成员" });
    expect(ask.textContent).toContain("正在统计将同时删除的记录…");
    await act(async () => {});
    expect(core.callsOf("get_summary")).toEqual([{ cmd: "get_summary", args: { memberId: "a" } }]);
    expect(ask.textContent).toContain(`删除成员 外婆 及其全部记录？${sentence}删除后 30 天内可在“设置 › 最近删除”中恢复。`);
  });

  it("the delete question has 取消 focused, Escape cancels, and deleting the only member leaves none current", async () => {
    const core = coreWithMembers([member({ id: "a", name: "甲", is_default: true })]);
    usePageStore.setState({ currentMemberId: "a" });
    await renderPage();
    const bin = screen.getByRole("button", { name: "删除" });
    bin.focus();
    fireEvent.click(bin);
    const ask = screen.getByRole("alertdialog", { name: "删除成员" });
    expect(ask.getAttribute("aria-modal")).toBe("true");
    expect(document.activeElement).toBe(within(ask).getByRole("button", { name: "取消" }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await act(async () => {});
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(core.callsOf("delete_member")).toEqual([]);
    // Focus returns to the bin it came from.
    expect(document.activeElement).toBe(bin);
    fireEvent.click(bin);
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(usePageStore.getState().currentMemberId).toBe("");
    expect(screen.getByText("请添加至少一位家庭成员")).toBeTruthy();
  });
});

describe("members: a name another member has", () => {
  const family = [member({ id: "a", name: "王芳", is_default: true }), member({ id: "b", name: "李四" })];

  async function saveAs(name: string, open: () => void) {
    open();
    fireEvent.change(screen.getByPlaceholderText("姓名"), { target: { value: name } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
  }
  const add = () => fireEvent.click(screen.getByRole("button", { name: "添加成员" }));

  it.each([
    // typed name, asked
    ["王芳", true],
    [" 王芳 ", true],
    ["王芳２", false],
    ["王 芳", false],
  ])("adding %j asks before it saves: %s", async (typed, asked) => {
    const core = coreWithMembers(family);
    await renderPage();
    await saveAs(typed, add);
    const ask = screen.queryByRole("alertdialog", { name: "同名成员" });
    expect(ask !== null).toBe(asked);
    expect(core.callsOf("create_member")).toHaveLength(asked ? 0 : 1);
    if (ask) expect(ask.textContent).toContain("已有同名成员“王芳”，仍要添加？");
  });

  it("仍要添加 saves once; 取消 goes back to the editor; the answer is asked once per name", async () => {
    const core = coreWithMembers(family);
    await renderPage();
    await saveAs("王芳", add);
    fireEvent.click(within(screen.getByRole("alertdialog", { name: "同名成员" })).getByRole("button", { name: "取消" }));
    await act(async () => {});
    expect(core.callsOf("create_member")).toEqual([]);
    expect(screen.getByRole("dialog", { name: "添加成员" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    await act(async () => {});
    fireEvent.click(within(screen.getByRole("alertdialog", { name: "同名成员" })).getByRole("button", { name: "仍要添加" }));
    await act(async () => {});
    expect(core.callsOf("create_member").map((c) => (c.args.member as FamilyMember).name)).toEqual(["王芳"]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getAllByText("王芳")).toHaveLength(2);
  });

  it("an edit asks only when the new name is another member's; keeping one's own name asks nothing", async () => {
    const core = coreWithMembers(family);
    await renderPage();
    const edit = (name: string) => () => fireEvent.click(within(rowOf(name)).getByRole("button", { name: "编辑" }));
    await saveAs("李四", edit("李四"));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    await saveAs("王芳", edit("李四"));
    const ask = screen.getByRole("alertdialog", { name: "同名成员" });
    expect(ask.textContent).toContain("已有同名成员“王芳”，仍要保存？");
    fireEvent.click(within(ask).getByRole("button", { name: "仍要保存" }));
    await act(async () => {});
    expect(core.callsOf("update_member").map((c) => (c.args.member as FamilyMember).name)).toEqual(["李四", "王芳"]);
  });
});
