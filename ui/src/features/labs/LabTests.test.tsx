import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { LabsPage } from "./LabsPage";
import { installFakeCore, labPanel, member } from "../../testing/fake-core";
import { catalogueWith, homocysteine } from "../../testing/labCatalogue";
import { Toasts } from "../../components/Toasts";
import { usePageStore } from "../../store/page-store";
import type { AddedLabTest, LabPanel } from "../../types";

/** The page over a core holding `tests` of the family's own and `panels`; `refusal` makes add_lab_test fail with it. */
async function renderLabs(tests: AddedLabTest[], panels: LabPanel[] = [], refusal = "") {
  let added = [...tests];
  let list = [...panels];
  const core = installFakeCore({
    get_all_members: () => [member({ id: "m1", name: "王芳" })],
    get_lab_catalogue: () => catalogueWith(added),
    get_records: () => [],
    get_lab_panels: () => list,
    create_lab_panel: (args) => {
      list = [args.panel, ...list];
      return null;
    },
    add_lab_test: (args) => {
      if (refusal !== "") throw new Error(refusal);
      added = [...added, args.test];
      return null;
    },
    update_lab_test: (args) => {
      const old = added.find((t) => t.id === args.test.id)!;
      added = added.map((t) => (t.id === args.test.id ? args.test : t));
      list = list.map((p) => ({ ...p, results: p.results.map((r) => (r.test === old.name ? { ...r, test: args.test.name } : r)) }));
      return null;
    },
    delete_lab_test: (args) => {
      added = added.filter((t) => t.id !== args.id);
      return true;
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

describe("tests the family adds", () => {
  it("saves a row's own name as a test of the family's, with its unit, range and other units, and the row then names it", async () => {
    const core = await renderLabs([]);
    fireEvent.click(screen.getByRole("button", { name: "新增化验单" }));
    fireEvent.change(screen.getByLabelText("化验单名称"), { target: { value: "心血管风险" } });
    fireEvent.change(screen.getByLabelText("日期"), { target: { value: "2025年3月8日" } });
    fireEvent.click(screen.getByRole("button", { name: "添加一项" }));
    fireEvent.change(screen.getByLabelText("第 1 项的项目名称"), { target: { value: " 同型半胱氨酸 " } });
    fireEvent.change(screen.getByLabelText("同型半胱氨酸 的结果"), { target: { value: "１８．２" } });
    fireEvent.change(screen.getByLabelText("第 1 项的单位"), { target: { value: "μmol/L" } });
    fireEvent.change(screen.getByLabelText("第 1 项的参考范围"), { target: { value: "５－１５" } });
    fireEvent.click(screen.getByRole("button", { name: "保存为检验项目" }));

    const dialog = screen.getByRole("dialog", { name: "添加检验项目" });
    expect((within(dialog).getByLabelText("项目名称") as HTMLInputElement).value).toBe("同型半胱氨酸");
    expect((within(dialog).getByLabelText("标准单位") as HTMLInputElement).value).toBe("μmol/L");
    fireEvent.change(within(dialog).getByLabelText("缩写（可不填）"), { target: { value: "HCY" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "添加其他单位" }));
    fireEvent.change(within(dialog).getByLabelText("第 1 个其他单位"), { target: { value: "mg/L" } });
    fireEvent.change(within(dialog).getByLabelText("第 1 个其他单位的换算数"), { target: { value: "７.397" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    await act(async () => {});

    const [call] = core.callsOf("add_lab_test");
    expect(call.args.test).toMatchObject({
      name: "同型半胱氨酸",
      abbreviation: "HCY",
      group_name: "其他",
      unit: "μmol/L",
      range_text: "5-15",
      units: [{ unit: "mg/L", amount: 1, canonical_amount: 7.397 }],
    });
    expect(call.args.test.created_at).toBe(call.args.test.updated_at);
    expect(screen.queryByRole("dialog", { name: "添加检验项目" })).toBeNull();
    expect(core.callsOf("get_lab_catalogue")).toHaveLength(2);
    // The row is now the test: chosen under 其他, its own-name field gone.
    expect((screen.getByLabelText("第 1 项的项目") as HTMLSelectElement).value).toBe("同型半胱氨酸");
    expect(screen.queryByLabelText("第 1 项的项目名称")).toBeNull();
    expect(screen.queryByRole("button", { name: "保存为检验项目" })).toBeNull();

    fireEvent.click(within(screen.getByRole("dialog", { name: "为 王芳 新增化验单" })).getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("create_lab_panel")[0].args.panel.results).toEqual([
      { test: "同型半胱氨酸", value: "18.2", unit: "μmol/L", range_text: "5-15", flag: "high" },
    ]);
    // The list and the trend name it as a catalogue test.
    expect(screen.getAllByRole("listitem")[0].textContent).toContain("同型半胱氨酸 HCY 18.2↑");
    expect(screen.getByRole("img").getAttribute("aria-label")).toContain("同型半胱氨酸");
  });

  it("shows the core's refusal in the dialog and keeps what was typed", async () => {
    const refusal = "命令 add_lab_test 的参数 test 有误: 名称“白细胞”已是目录中的检验项目“白细胞计数”，请直接选用";
    const core = await renderLabs([], [], refusal);
    fireEvent.click(screen.getByRole("button", { name: "自定义检验项目" }));
    fireEvent.click(screen.getByRole("button", { name: "添加检验项目" }));
    const dialog = screen.getByRole("dialog", { name: "添加检验项目" });
    fireEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    expect(within(dialog).getByText("请填写项目名称")).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText("项目名称"), { target: { value: "白细胞" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "添加其他单位" }));
    fireEvent.change(within(dialog).getByLabelText("第 1 个其他单位"), { target: { value: "mg/L" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    expect(within(dialog).getByText("填写其他单位前请先填写标准单位")).toBeTruthy();
    expect(within(dialog).getByText("每个其他单位须有名称和大于 0 的换算数")).toBeTruthy();
    expect(core.callsOf("add_lab_test")).toHaveLength(0);
    fireEvent.click(within(dialog).getByRole("button", { name: "删除第 1 个其他单位" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "保存" }));
    await act(async () => {});
    expect(core.callsOf("add_lab_test")).toHaveLength(1);
    // Said without the command's and argument's names.
    expect(within(dialog).getByRole("alert").textContent).toBe("名称“白细胞”已是目录中的检验项目“白细胞计数”，请直接选用");
    expect((within(dialog).getByLabelText("项目名称") as HTMLInputElement).value).toBe("白细胞");
  });

  it("lists the family's tests, renames one (the panels follow) and deletes one after asking", async () => {
    const core = await renderLabs(
      [homocysteine],
      [labPanel({ id: "p1", title: "心血管风险" }, [["同型半胱氨酸", "18.2", "μmol/L", "", "high"]])],
    );
    expect(screen.getByText("已添加 1 项目录中没有的检验项目")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "自定义检验项目" }));
    const manager = screen.getByRole("dialog", { name: "自定义检验项目" });
    const [row] = within(manager).getAllByRole("listitem");
    expect(row.textContent).toBe("同型半胱氨酸 HCY其他 · μmol/L · 默认 5-15 · 另有 mg/L");

    fireEvent.click(within(row).getByRole("button", { name: "编辑“同型半胱氨酸”" }));
    const editor = screen.getByRole("dialog", { name: "编辑检验项目" });
    expect((within(editor).getByLabelText("第 1 个其他单位的换算数") as HTMLInputElement).value).toBe("7.397");
    fireEvent.change(within(editor).getByLabelText("项目名称"), { target: { value: "血同型半胱氨酸" } });
    fireEvent.click(within(editor).getByRole("button", { name: "保存" }));
    await act(async () => {});
    const [update] = core.callsOf("update_lab_test");
    expect(update.args.test).toMatchObject({ id: "t1", name: "血同型半胱氨酸", created_at: homocysteine.created_at });
    expect(update.args.test.updated_at > homocysteine.updated_at).toBe(true);
    expect(within(manager).getAllByRole("listitem")[0].textContent).toContain("血同型半胱氨酸 HCY");
    expect(screen.getAllByRole("listitem")[0].textContent).toContain("血同型半胱氨酸 HCY 18.2↑");

    fireEvent.click(within(manager).getByRole("button", { name: "删除“血同型半胱氨酸”" }));
    const confirm = screen.getByRole("alertdialog", { name: "删除检验项目" });
    expect(confirm.textContent).toContain("已录入的化验结果不会删除，仍以“血同型半胱氨酸”显示");
    fireEvent.click(within(confirm).getByRole("button", { name: "删除" }));
    await act(async () => {});
    expect(core.callsOf("delete_lab_test").map((c) => c.args)).toEqual([{ id: "t1" }]);
    expect(within(manager).queryAllByRole("listitem")).toHaveLength(0);
    expect(within(manager).getByText(/还没有自定义项目/)).toBeTruthy();
    expect(screen.getByText("目录中没有的检验项目可在此添加，全家通用")).toBeTruthy();
  });
});
