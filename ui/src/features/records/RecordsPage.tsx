import { useCallback, useEffect, useRef, useState } from "react";
import { runCommand } from "../../store/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso, todayUtc } from "../../lib/values";
import type { MedicalRecord } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
import { badgeBackground, recordFilters, recordSecondLine, recordTypeStyle } from "./recordTypes";
import { RecordEditor } from "./RecordEditor";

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
  const setError = usePageStore((s) => s.setError);
  const [records, setRecords] = useState<MedicalRecord[]>([]);
  const [filter, setFilter] = useState("");
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<MedicalRecord>();
  // What the list should show; an answer for anything else is stale.
  const wanted = useRef({ memberId: currentMemberId, filter });

  const load = useCallback(async () => {
    const { memberId, filter: recordType } = wanted.current;
    if (memberId === "") return;
    try {
      const list = await runCommand<MedicalRecord[]>("get_records", { memberId, recordType });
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
      setError(String(err));
      return;
    }
    close();
    await load();
  }

  async function remove(record: MedicalRecord) {
    try {
      await runCommand("delete_record", { id: record.id });
    } catch (err) {
      setError(String(err));
      return;
    }
    await load();
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  return (
    <PageFrame
      title="健康档案"
      action={<PrimaryButton label="新增记录" onClick={() => startAdding(blankRecord(currentMemberId))} />}
    >
      <div style={{ display: "flex", gap: 8, marginBottom: 16 }}>
        {recordFilters.map((entry) => {
          const chosen = entry.value === filter;
          return (
            <button
              key={entry.value}
              type="button"
              aria-pressed={chosen}
              onClick={() => setFilter(entry.value)}
              style={{
                padding: "6px 12px",
                borderRadius: 6,
                border: "1px solid var(--border)",
                fontSize: 12,
                background: chosen ? "var(--accent)" : "var(--bg-secondary)",
                color: chosen ? "#fff" : "var(--text-secondary)",
                cursor: "pointer",
              }}
            >
              {entry.label}
            </button>
          );
        })}
      </div>
      {records.length === 0 ? (
        <EmptyLine text="暂无记录" />
      ) : (
        <List>
          {records.map((record) => {
            const type = recordTypeStyle(record.record_type);
            return (
              <ListRow
                key={record.id}
                onEdit={() => startEditing(record)}
                onDelete={() => void remove(record)}
              >
                <div
                  style={{ width: 4, height: 36, borderRadius: 2, background: type.color, flexShrink: 0 }}
                />
                <div style={{ flex: 1, minWidth: 0 }}>
                  <div style={{ display: "flex", alignItems: "center", gap: 8 }}>
                    <span style={{ fontSize: 14, fontWeight: 600 }}>{record.title}</span>
                    <span
                      style={{
                        fontSize: 11,
                        color: type.color,
                        background: badgeBackground(type.color),
                        padding: "2px 6px",
                        borderRadius: 4,
                      }}
                    >
                      {type.label}
                    </span>
                  </div>
                  <div style={{ fontSize: 12, color: "var(--text-secondary)", marginTop: 4 }}>
                    {recordSecondLine(record)}
                  </div>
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
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
    </PageFrame>
  );
}
