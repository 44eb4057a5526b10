import { useCallback, useEffect, useRef, useState } from "react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso, todayUtc } from "../../lib/values";
import type { MedicalRecord } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { ActionRow } from "../report/ActionRow";
import { CsvExportButton } from "../report/CsvExportButton";
import { csvFileName, recordsCsv } from "../../lib/csvTables";
import { localToday } from "../trends/series";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
import { recordFilters, recordSecondLine, recordTypeLabel } from "./recordTypes";
import { RecordEditor } from "./RecordEditor";
import styles from "./RecordsPage.module.css";

function blankRecord(memberId: string): MedicalRecord {
  return {
    id: "",
    member_id: memberId,
    record_type: "checkup",
    title: "",
    date: todayUtc(),
    hospital: "",
    doctor: "",
    content: "",
    attachments: "[]",
    created_at: "",
    updated_at: "",
  };
}

/** The current member's medical records, filtered by type: listed, added, edited and deleted. */
export function RecordsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const [records, setRecords] = useState<MedicalRecord[]>([]);
  const [filter, setFilter] = useState("");
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<MedicalRecord>();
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
    if (!draft || draft.value.title === "") return;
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
      reportFailure(err);
      return;
    }
    close();
    await load();
  }

  async function remove(record: MedicalRecord) {
    try {
      await runCommand("delete_record", { id: record.id });
    } catch (err) {
      reportFailure(err);
      return;
    }
    await load();
  }

  /** The records as listed (the chosen type, or all) as CSV. */
  async function exportCsv() {
    const members = await runCommand("get_all_members");
    const name = members.find((m) => m.id === currentMemberId)?.name ?? "";
    return { fileName: csvFileName("健康档案", name, localToday()), text: recordsCsv(records) };
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  return (
    <PageFrame
      title="健康档案"
      action={
        <ActionRow>
          <CsvExportButton make={exportCsv} />
          <PrimaryButton label="新增记录" onClick={() => startAdding(blankRecord(currentMemberId))} />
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
          {records.map((record) => (
            <ListRow key={record.id} onEdit={() => startEditing(record)} onDelete={() => void remove(record)}>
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
          ))}
        </List>
      )}
      {draft && (
        <RecordEditor
          record={draft.value}
          adding={draft.adding}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
    </PageFrame>
  );
}
