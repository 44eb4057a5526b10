import { useEffect, useState } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import { runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { useItemToOpen } from "../../lib/useItemToOpen";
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
import { useDataList } from "../../components/useDataList";
import buttons from "../../components/buttons.module.css";
import { recordFilters, recordSecondLine, recordTypeLabel } from "../../lib/recordTypes";
import { RecordEditor, recordProblems } from "./RecordEditor";
import { OwnerAttachments } from "../../components/attachments/OwnerAttachments";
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

/** A record's details as labelled lines (only the filled ones), then its files. */
function RecordDetails(props: {
  record: MedicalRecord;
  onAttachmentsChanged: () => void;
  dropped?: File[];
  onDroppedTaken: () => void;
}) {
  const lines = [
    ["医院", props.record.hospital],
    ["医生", props.record.doctor],
    ["详细内容", props.record.content],
  ].filter(([, value]) => value !== "");
  return (
    <>
      {lines.length === 0 ? (
        <p className={styles.detailsEmpty}>没有更多内容。</p>
      ) : (
        <dl className={styles.details}>
          {lines.map(([label, value]) => (
            <div key={label} className={styles.detailLine}>
              <dt>{label}：</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      )}
      <OwnerAttachments
        owner={{ recordId: props.record.id }}
        ownerTitle={props.record.title}
        onChanged={props.onAttachmentsChanged}
        dropped={props.dropped}
        onDroppedTaken={props.onDroppedTaken}
      />
    </>
  );
}

/** The current member's medical records, filtered by type: listed, read, added, edited and deleted (with undo). */
export function RecordsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const [filter, setFilter] = useState("");
  const [expanded, setExpanded] = useState<string | null>(null);
  // Files dropped on a record's card: it opens, and its files section attaches them.
  const [dropped, setDropped] = useState<{ recordId: string; files: File[] } | null>(null);
  // A record asked for from elsewhere (a search hit): shown opened, in the list of every type, scrolled to.
  const toOpen = useItemToOpen("records");
  const [scrollTarget, setScrollTarget] = useState<string | null>(null);
  useEffect(() => {
    if (toOpen.id === null) return;
    setFilter("");
    setExpanded(toOpen.id);
    setScrollTarget(toOpen.id);
    toOpen.done();
  }, [toOpen]);
  const [showProblems, setShowProblems] = useState(false);
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<MedicalRecord>("record");
  // A deletion is done at once and offers "撤销", which puts the same record back from the core's deleted items
  // (same id and times); it also stays in 最近删除 in Settings.
  const list = useDataList<MedicalRecord, { memberId: string; recordType: string }, number>({
    query: currentMemberId === "" ? null : { memberId: currentMemberId, recordType: filter },
    read: (query) => runCommand("get_records", query),
    create: (record) => runCommand("create_record", { record }),
    update: (record) => runCommand("update_record", { record }),
    delete: (record) => runCommand("delete_record", { id: record.id }),
    failures: {
      read: "未能读取健康档案，列表可能不是最新的。",
      save: "未能保存记录。",
      delete: "未能删除记录。",
    },
    undo: {
      notice: (record) => `已删除记录“${record.title}”。`,
      failure: "未能恢复记录。",
      putBack: (deleted) => runCommand("restore_deleted_item", { id: deleted }),
    },
  });
  const records = list.items;
  useEffect(() => {
    if (scrollTarget === null) return;
    const button = Array.from(document.querySelectorAll<HTMLElement>("[data-record-id]")).find(
      (element) => element.dataset.recordId === scrollTarget,
    );
    if (!button) return;
    button.scrollIntoView?.({ block: "center" });
    button.focus({ preventScroll: true });
    setScrollTarget(null);
  }, [scrollTarget, records]);

  async function save() {
    if (!draft) return;
    if (Object.keys(recordProblems(draft.value)).length > 0) {
      setShowProblems(true);
      return;
    }
    const now = nowIso();
    const record = draft.adding
      ? { ...draft.value, id: newId(), created_at: now, updated_at: now }
      : { ...draft.value, updated_at: now };
    if (await list.save(record, draft.adding)) close();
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
                onDelete={() => void list.remove(record)}
                onFilesDropped={(files) => {
                  setExpanded(record.id);
                  setDropped({ recordId: record.id, files });
                }}
                below={
                  isOpen ? (
                    <RecordDetails
                      record={record}
                      onAttachmentsChanged={() => void list.reload()}
                      dropped={dropped?.recordId === record.id ? dropped.files : undefined}
                      onDroppedTaken={() => setDropped(null)}
                    />
                  ) : undefined
                }
              >
                <button
                  type="button"
                  className={`${buttons.icon} ${styles.expand}`}
                  aria-expanded={isOpen}
                  data-record-id={record.id}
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
