import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import { runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { usePageStore } from "../../store/page-store";
import { useItemToOpen } from "../../lib/useItemToOpen";
import { newId, nowIso } from "../../lib/values";
import { todayLocal } from "../../lib/dates";
import { useCurrentMemberName } from "../../lib/family";
import { flagMarks, testLabel, testsWithResults } from "../../lib/labs";
import { csvFileName, labResultsCsv } from "../../lib/csvTables";
import type { LabCatalogue, LabPanel, MedicalRecord, ParsedLabResult } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { ActionRow } from "../../components/ActionRow";
import { CsvExportButton } from "../../components/CsvExportButton";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
import { useDataList } from "../../components/useDataList";
import buttons from "../../components/buttons.module.css";
import { blankPanel, guessedTitle, panelProblems, panelToSave, pastedReportDate, rowsFromParsed } from "./labDraft";
import { LabPanelEditor } from "./LabPanelEditor";
import { PasteReview } from "./PasteReview";
import { PanelView } from "./PanelView";
import { LabTrendPanel } from "./LabTrendPanel";
import { LabTestDialog } from "./LabTestDialog";
import { LabTestsDialog } from "./LabTestsDialog";
import { blankTestDraft, type LabTestDraft } from "./labTestDraft";
import { OwnerAttachments } from "../../components/attachments/OwnerAttachments";
import styles from "./LabsPage.module.css";

/**
 * The catalogue with the family's own tests, read when the page is shown
 * and again by `reload` (after a test is added, changed or deleted); null
 * until it has been read.
 */
function useCatalogue(): { catalogue: LabCatalogue | null; reload: () => Promise<void> } {
  const [catalogue, setCatalogue] = useState<LabCatalogue | null>(null);
  const shown = useRef(true);
  const reload = useCallback(async () => {
    try {
      const read = await runCommand("get_lab_catalogue");
      if (shown.current) setCatalogue(read);
    } catch (err) {
      reportReadFailure(err, "未能读取化验项目目录。");
    }
  }, []);
  useEffect(() => {
    shown.current = true;
    void reload();
    return () => {
      shown.current = false;
    };
  }, [reload]);
  return { catalogue, reload };
}

/** The member's 体检 records, to link a panel to. */
function useCheckups(memberId: string): MedicalRecord[] {
  const [checkups, setCheckups] = useState<MedicalRecord[]>([]);
  useEffect(() => {
    if (memberId === "") return;
    let current = true;
    runCommand("get_records", { memberId, recordType: "checkup" })
      .then((read) => current && setCheckups(read))
      .catch(() => current && setCheckups([]));
    return () => {
      current = false;
    };
  }, [memberId]);
  return checkups;
}

/** How many files a panel lists (its `attachments`, a JSON array of ids; 0 when it is missing or not a list). */
function attachedFileCount(panel: LabPanel): number {
  try {
    const ids: unknown = JSON.parse(panel.attachments ?? "[]");
    return Array.isArray(ids) ? ids.length : 0;
  } catch {
    return 0;
  }
}

/** A panel's second line: hospital, how many results and files, the linked 体检 record, and the flagged results with their marks. */
function panelSecondLine(panel: LabPanel, catalogue: LabCatalogue | null, checkups: readonly MedicalRecord[]): string {
  const flagged = panel.results.filter((r) => r.flag !== "");
  const linked = checkups.find((r) => r.id === panel.record_id);
  const files = attachedFileCount(panel);
  const parts = [
    panel.date,
    panel.hospital,
    `${panel.results.length} 项`,
    files > 0 ? `附件 ${files} 个` : "",
    linked ? `关联体检：${linked.title}` : "",
  ].filter(Boolean);
  if (flagged.length > 0) parts.push(`异常：${flagged.map((r) => `${testLabel(catalogue, r.test)} ${r.value}${flagMarks[r.flag]}`).join("、")}`);
  return parts.join(" · ");
}

/**
 * "化验": the current member's lab panels (newest first) — pasted from a
 * report and reviewed, or typed from a template — each opened to its tests'
 * last three results side by side and the report's files (chosen, or
 * dropped on the panel's card), and a test's trend on the chart.
 */
export function LabsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const { catalogue, reload: reloadCatalogue } = useCatalogue();
  const [managingTests, setManagingTests] = useState(false);
  // A row's own name being saved as a test of the family's: its index and what the dialog starts with.
  const [savingRow, setSavingRow] = useState<{ index: number; draft: LabTestDraft } | null>(null);
  const checkups = useCheckups(currentMemberId);
  const [expanded, setExpanded] = useState<string | null>(null);
  // Files dropped on a panel's card: it opens, and its files section attaches them.
  const [dropped, setDropped] = useState<{ panelId: string; files: File[] } | null>(null);
  const [pasting, setPasting] = useState(false);
  const [showProblems, setShowProblems] = useState(false);
  const [chosenTest, setChosenTest] = useState("");
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<LabPanel>("lab-panel");
  // A deletion keeps the panel in 最近删除; "撤销" puts that item back.
  const list = useDataList<LabPanel, { memberId: string }, number>({
    query: currentMemberId === "" ? null : { memberId: currentMemberId },
    read: (query) => runCommand("get_lab_panels", query),
    create: (panel) => runCommand("create_lab_panel", { panel }),
    update: (panel) => runCommand("update_lab_panel", { panel }),
    delete: (panel) => runCommand("delete_lab_panel", { id: panel.id }),
    failures: { read: "未能读取化验单，列表可能不是最新的。", save: "未能保存化验单。", delete: "未能删除化验单。" },
    undo: {
      notice: (panel) => `已删除化验单“${panel.title}”。`,
      failure: "未能恢复化验单。",
      putBack: (deleted) => runCommand("restore_deleted_item", { id: deleted }),
    },
  });
  const panels = list.items;
  // A panel asked for from elsewhere (a search hit): opened and scrolled to once it is listed.
  const toOpen = useItemToOpen("labs");
  useEffect(() => {
    if (toOpen.id === null || !panels.some((panel) => panel.id === toOpen.id)) return;
    setExpanded(toOpen.id);
    const row = Array.from(document.querySelectorAll<HTMLElement>("[data-panel-id]")).find(
      (element) => element.dataset.panelId === toOpen.id,
    );
    row?.scrollIntoView?.({ block: "center" });
    row?.focus({ preventScroll: true });
    toOpen.done();
  }, [toOpen, panels]);
  const tests = useMemo(() => testsWithResults(catalogue, panels), [catalogue, panels]);
  // The trend opens on the latest panel's first flagged test, else its first.
  const openingTest = panels[0]?.results.find((r) => r.flag !== "")?.test ?? panels[0]?.results[0]?.test ?? "";
  const trendTest = tests.includes(chosenTest) ? chosenTest : openingTest;

  function open(start: () => void) {
    setShowProblems(false);
    start();
  }

  async function save() {
    if (!draft) return;
    if (Object.keys(panelProblems(draft.value)).length > 0) {
      setShowProblems(true);
      return;
    }
    const now = nowIso();
    const panel = panelToSave(draft.value);
    const saved = draft.adding ? { ...panel, id: newId(), created_at: now, updated_at: now } : { ...panel, updated_at: now };
    if (await list.save(saved, draft.adding)) {
      close();
      setExpanded(saved.id);
    }
  }

  function fromPaste(rows: ParsedLabResult[], text: string) {
    setPasting(false);
    const results = rowsFromParsed(rows);
    const blank = blankPanel(currentMemberId);
    const date = pastedReportDate(text) ?? blank.date;
    open(() => startAdding({ ...blank, date, title: guessedTitle(catalogue, results.map((r) => r.test)), results }));
  }

  async function exportCsv() {
    return { fileName: csvFileName("化验结果", memberName, todayLocal()), text: labResultsCsv(panels, catalogue) };
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  const ownTests = (
    <div className={styles.ownTests}>
      <button type="button" className={buttons.secondary} onClick={() => setManagingTests(true)}>
        自定义检验项目
      </button>
      <span className={styles.muted}>
        {(catalogue?.added_tests.length ?? 0) > 0
          ? `已添加 ${catalogue!.added_tests.length} 项目录中没有的检验项目`
          : "目录中没有的检验项目可在此添加，全家通用"}
      </span>
    </div>
  );

  return (
    <PageFrame
      title="化验"
      memberData
      action={
        <ActionRow>
          <CsvExportButton make={exportCsv} />
          <button type="button" className={buttons.secondary} onClick={() => setPasting(true)}>
            粘贴化验单
          </button>
          <PrimaryButton label="新增化验单" onClick={() => open(() => startAdding(blankPanel(currentMemberId)))} />
        </ActionRow>
      }
    >
      {panels.length === 0 ? (
        <>
          <EmptyLine text="暂无化验单：可粘贴医院 App 或 PDF 中的化验结果，或按模板逐项填写" />
          {ownTests}
        </>
      ) : (
        <>
          <List>
            {panels.map((panel) => {
              const isOpen = expanded === panel.id;
              return (
                <ListRow
                  key={panel.id}
                  onEdit={() => open(() => startEditing(panel))}
                  onDelete={() => void list.remove(panel)}
                  onFilesDropped={(files) => {
                    setExpanded(panel.id);
                    setDropped({ panelId: panel.id, files });
                  }}
                  below={
                    isOpen ? (
                      <>
                        <PanelView panel={panel} panels={panels} catalogue={catalogue} onTrend={setChosenTest} />
                        <OwnerAttachments
                          owner={{ labPanelId: panel.id }}
                          ownerTitle={panel.title}
                          onChanged={() => void list.reload()}
                          dropped={dropped?.panelId === panel.id ? dropped.files : undefined}
                          onDroppedTaken={() => setDropped(null)}
                        />
                      </>
                    ) : undefined
                  }
                >
                  <button
                    type="button"
                    className={buttons.icon}
                    aria-expanded={isOpen}
                    data-panel-id={panel.id}
                    aria-label={`${isOpen ? "收起" : "展开"}“${panel.title}”（${panel.date}）`}
                    onClick={() => setExpanded(isOpen ? null : panel.id)}
                  >
                    {isOpen ? <ChevronDown size={16} aria-hidden /> : <ChevronRight size={16} aria-hidden />}
                  </button>
                  <div className={styles.body}>
                    <div className={styles.firstLine}>
                      <span className={styles.panelTitle}>{panel.title}</span>
                      {panel.results.some((r) => r.flag !== "") && <span className={styles.badge}>有异常</span>}
                    </div>
                    <div className={styles.secondLine}>{panelSecondLine(panel, catalogue, checkups)}</div>
                  </div>
                </ListRow>
              );
            })}
          </List>
          {ownTests}
          {trendTest !== "" && (
            <LabTrendPanel catalogue={catalogue} panels={panels} tests={tests} test={trendTest} onTest={setChosenTest} />
          )}
        </>
      )}
      {pasting && <PasteReview catalogue={catalogue} onCancel={() => setPasting(false)} onConfirm={fromPaste} />}
      {draft && (
        <LabPanelEditor
          panel={draft.value}
          adding={draft.adding}
          memberName={memberName}
          catalogue={catalogue}
          checkups={checkups}
          showProblems={showProblems}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
          onSaveAsTest={(index, row) =>
            setSavingRow({ index, draft: blankTestDraft({ name: row.test.trim(), unit: row.unit.trim(), range_text: row.range_text.trim() }) })
          }
        />
      )}
      {savingRow && draft && (
        <LabTestDialog
          catalogue={catalogue}
          initial={savingRow.draft}
          editing={null}
          onCancel={() => setSavingRow(null)}
          onSaved={(test) => {
            // The row names the test by its (maybe corrected) name from now on.
            change({
              ...draft.value,
              results: draft.value.results.map((r, i) => (i === savingRow.index ? { ...r, test: test.name } : r)),
            });
            setSavingRow(null);
            void reloadCatalogue();
          }}
        />
      )}
      {managingTests && (
        <LabTestsDialog
          catalogue={catalogue}
          onChanged={async () => {
            // A rename is carried into the panels' rows by the core.
            await reloadCatalogue();
            await list.reload();
          }}
          onClose={() => setManagingTests(false)}
        />
      )}
    </PageFrame>
  );
}
