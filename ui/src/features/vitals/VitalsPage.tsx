import { useCallback, useEffect, useRef } from "react";
import { runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso } from "../../lib/values";
import { localTime, todayLocal } from "../../lib/dates";
import { useCurrentMemberName } from "../../lib/family";
import type { VitalSign } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { PrimaryButton } from "../../components/PrimaryButton";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
import { useDataList } from "../../components/useDataList";
import { emptyMeasurements } from "../../lib/measurementKinds";
import { VitalList } from "./VitalList";
import { VitalEditor } from "./VitalEditor";
import { TrendPanel } from "../../components/trends/TrendPanel";

function blankVital(memberId: string): VitalSign {
  return {
    id: "",
    member_id: memberId,
    date: todayLocal(),
    time: localTime(new Date()),
    context: "",
    ...emptyMeasurements(),
    notes: "",
    created_at: "",
  };
}

/** The current member's measurements: listed newest first, recorded, edited and deleted (with undo). */
export function VitalsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<VitalSign>("vital");
  const frame = useRef<HTMLDivElement>(null);


  // A deletion is done at once and offers "撤销", which puts the same
  // measurement back from the core's deleted items (same id and times). A
  // lock or a closed window meanwhile loses nothing but the toast: the
  // measurement stays in 最近删除 in Settings.
  const list = useDataList<VitalSign, { memberId: string }, number>({
    query: currentMemberId === "" ? null : { memberId: currentMemberId },
    read: (query) => runCommand("get_vitals", query),
    create: (vital) => runCommand("create_vital", { vital }),
    update: (vital) => runCommand("update_vital", { vital }),
    delete: (vital) => runCommand("delete_vital", { id: vital.id }),
    failures: {
      read: "未能读取体征记录，列表可能不是最新的。",
      save: "未能保存体征记录。",
      delete: "未能删除这条体征记录。",
    },
    undo: {
      notice: (vital) => `已删除 ${vital.date} 的体征记录。`,
      failure: "未能恢复这条体征记录。",
      putBack: (deleted) => runCommand("restore_deleted_item", { id: deleted }),
    },
  });
  const vitals = list.items;

  // Another member's page starts at its top, where the chart opens on that
  // member's readings: at the switch, and once more when those readings are
  // drawn (the lazy list re-measures its rows then and may move the frame).
  const topPending = useRef(false);
  useEffect(() => {
    topPending.current = true;
    if (frame.current) frame.current.scrollTop = 0;
  }, [currentMemberId]);
  useEffect(() => {
    if (!topPending.current || vitals.length === 0 || vitals[0].member_id !== currentMemberId) return;
    topPending.current = false;
    const reset = () => {
      if (frame.current) frame.current.scrollTop = 0;
    };
    reset();
    const next = requestAnimationFrame(reset);
    return () => cancelAnimationFrame(next);
  }, [vitals, currentMemberId]);
  const { remove } = list;
  const onDelete = useCallback((vital: VitalSign) => void remove(vital), [remove]);

  async function save() {
    if (!draft) return;
    const now = nowIso();
    const vital = draft.adding
      ? { ...draft.value, id: newId(), created_at: now, updated_at: now }
      : { ...draft.value, updated_at: now };
    if (await list.save(vital, draft.adding)) close();
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  return (
    <PageFrame
      title="体征记录"
      memberData
      scrollRef={frame}
      action={<PrimaryButton label="记录体征" onClick={() => startAdding(blankVital(currentMemberId))} />}
    >
      {vitals.length > 0 && <TrendPanel readings={vitals} today={todayLocal()} memberId={currentMemberId} />}
      {vitals.length === 0 ? (
        <EmptyLine text="暂无体征记录" />
      ) : (
        <VitalList
          vitals={vitals}
          scrollElement={frame}
          onEdit={startEditing}
          onDelete={onDelete}
        />
      )}
      {draft && (
        <VitalEditor
          vital={draft.value}
          adding={draft.adding}
          memberName={memberName}
          recent={vitals}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
    </PageFrame>
  );
}
