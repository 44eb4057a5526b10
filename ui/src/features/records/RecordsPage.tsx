import { useCallback, useEffect, useRef, useState } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso } from "../../lib/values";
import { todayLocal } from "../../lib/dates";
import { useCurrentMemberName } from "../../lib/family";
import type { MedicalRecord } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { ActionRow } from "../../components/ActionRow";
import { CsvExportButton } from "../../components/CsvExportButton";
import { csvFileName, recordsCsv } from "../../lib/csvTables";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
import buttons from "../../components/buttons.module.css";
import { recordFilters, recordSecondLine, recordTypeLabel } from "../../lib/recordTypes";
import { RecordEditor, recordProblems } from "./RecordEditor";
import styles from "./RecordsPage.module.css";

/** A new record for member `memberId`, of the filter's type when one is chosen. */
export function blankRecord(memberId: string, filter: string): MedicalRecord {
  return {
    id: "",
    member_id: memberId,
    record_type: filter === "" ? "checkup" : filter,
    title: "",
    date: todayLocal(),
    hospital: "",
    doctor: "",
    content: "",
    attachments: "[]",
    created_at: "",
    updated_at: "",
  };
}

/** A record's details as labelled lines: only the filled ones. */
function RecordDetails(props: { record: MedicalRecord }) {
  const lines = [
    ["医院", props.record.hospital],
    ["医生", props.record.doctor],
    ["详细内容", props.record.content],
  ].filter(([, value]) => value !== "");
  if (lines.length === 0) return <p className={styles.detailsEmpty}>没有更多内容。</p>;
  return (
    <dl className={styles.details}>
      {lines.map(([label, value]) => (
        <div key={label} className={styles.detailLine}>
          <dt>{label}：</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

/** The current member's medical records, filtered by type: listed, read, added, edited and deleted (with undo). */
export function RecordsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const [records, setRecords] = useState<MedicalRecord[]>([]);
  const [filter, setFilter] = useState("");
  const [expanded, setExpanded] = useState<string | null>(null);
  const [showProblems, setShowProblems] = useState(false);
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<MedicalRecord>("record");
  // What the list should show; an answer for anything else is stale.
  const wanted = useRef({ memberId: currentMemberId, filter });

  const load = useCallback(async () => {
    const { memberId, filter: recordType } = wanted.current;
    if (memberId === "") return;
    try {
      const list = await runCommand("get_records", { memberId, recordType });
      // Only the answer for what is still selected may replace the list.
      const now = wanted.current;
      if (now.memberId === memberId && now.filter === recordType) setRecords(list);
    } catch {
      // A failed load keeps the list as it was.
    }
  }, []);

  useEffect(() => {
    wanted.current = { memberId: currentMemberId, filter };
    void load();
  }, [currentMemberId, filter, load]);

  async function save() {
    if (!draft) return;
    if (Object.keys(recordProblems(draft.value)).length > 0) {
      setShowProblems(true);
      return;
    }
    const now = nowIso();
    try {
      if (draft.adding) {
        await runCommand("create_record", {
          record: { ...draft.value, id: newId(), created_at: now, updated_at: now },
        });
      } else {
        await runCommand("update_record", { record: { ...draft.value, updated_at: now } });
      }
    } catch (err) {
      reportFailure(err, "未能保存记录。");
      return;
    }
    close();
    await load();
  }

  /** Deletes at once and offers "撤销", which creates the same record again (same id and times). */
  async function remove(record: MedicalRecord) {
    try {
      await runCommand("delete_record", { id: record.id });
    } catch (err) {
      reportFailure(err, "未能删除记录。");
      return;
    }
    setRecords((list) => list.filter((r) => r.id !== record.id));
    usePageStore.getState().setNotice({
      text: `已删除记录“${record.title}”。`,
      action: {
        label: "撤销",
        run: () => {
          runCommand("create_record", { record })
            .then(load)
            .catch((err: unknown) => reportFailure(err, "未能恢复记录。"));
        },
      },
    });
  }

  function open(start: () => void) {
    setShowProblems(false);
    start();
  }

  /** The records as listed (the chosen type, or all) as CSV. */
  async function exportCsv() {
    return { fileName: csvFileName("健康档案", memberName, todayLocal()), text: recordsCsv(records) };
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  return (
    <PageFrame
      title="健康档案"
      memberData
      action={
        <ActionRow>
          <CsvExportButton make={exportCsv} />
          <PrimaryButton label="新增记录" onClick={() => open(() => startAdding(blankRecord(currentMemberId, filter)))} />
        </ActionRow>
      }
    >
      <div className={styles.filters}>
        {recordFilters.map((entry) => (
          <button
            key={entry.value}
            type="button"
            aria-pressed={entry.value === filter}
            onClick={() => setFilter(entry.value)}
            className={styles.filter}
          >
            {entry.label}
          </button>
        ))}
      </div>
      {records.length === 0 ? (
        <EmptyLine text="暂无记录" />
      ) : (
        <List>
          {records.map((record) => {
            const isOpen = expanded === record.id;
            return (
              <ListRow
                key={record.id}
                onEdit={() => open(() => startEditing(record))}
                onDelete={() => void remove(record)}
                below={isOpen ? <RecordDetails record={record} /> : undefined}
              >
                <button
                  type="button"
                  className={`${buttons.icon} ${styles.expand}`}
                  aria-expanded={isOpen}
                  aria-label={isOpen ? `收起“${record.title}”` : `展开“${record.title}”`}
                  onClick={() => setExpanded(isOpen ? null : record.id)}
                >
                  {isOpen ? <ChevronDown size={16} aria-hidden /> : <ChevronRight size={16} aria-hidden />}
                </button>
                <div className={styles.bar} data-type={record.record_type} />
                <div className={styles.body}>
                  <div className={styles.firstLine}>
                    <span className={styles.title}>{record.title}</span>
                    <span className={styles.badge} data-type={record.record_type}>
                      {recordTypeLabel(record.record_type)}
                    </span>
                  </div>
                  <div className={styles.secondLine}>{recordSecondLine(record)}</div>
                </div>
              </ListRow>
            );
          })}
        </List>
      )}
      {draft && (
        <RecordEditor
          record={draft.value}
          adding={draft.adding}
          memberName={memberName}
          showProblems={showProblems}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
    </PageFrame>
  );
}
