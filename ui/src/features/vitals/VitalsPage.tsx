import { useCallback, useEffect, useRef, useState } from "react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso, todayUtc } from "../../lib/values";
import type { VitalSign } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { PrimaryButton } from "../../components/PrimaryButton";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
import { VitalList } from "./VitalList";
import { VitalEditor } from "./VitalEditor";
import { TrendPanel } from "../trends/TrendPanel";
import { localToday } from "../trends/series";

function blankVital(memberId: string): VitalSign {
  return {
    id: "",
    member_id: memberId,
    date: todayUtc(),
    height: null,
    weight: null,
    systolic: null,
    diastolic: null,
    heart_rate: null,
    blood_sugar: null,
    notes: "",
    created_at: "",
  };
}

/** The current member's measurements: listed newest first, recorded, edited and deleted. */
export function VitalsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const [vitals, setVitals] = useState<VitalSign[]>([]);
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<VitalSign>();
  const frame = useRef<HTMLDivElement>(null);

  const load = useCallback(async (memberId: string) => {
    if (memberId === "") return;
    try {
      const list = await runCommand("get_vitals", { memberId });
      // Only the answer for the member still current may replace the list.
      if (usePageStore.getState().currentMemberId === memberId) setVitals(list);
    } catch {
      // A failed load keeps the list as it was.
    }
  }, []);

  useEffect(() => {
    void load(currentMemberId);
  }, [currentMemberId, load]);

  const remove = useCallback(
    async (vital: VitalSign) => {
      try {
        await runCommand("delete_vital", { id: vital.id });
      } catch (err) {
        reportFailure(err);
        return;
      }
      await load(usePageStore.getState().currentMemberId);
    },
    [load],
  );
  const onDelete = useCallback((vital: VitalSign) => void remove(vital), [remove]);

  async function save() {
    if (!draft) return;
    try {
      if (draft.adding) {
        await runCommand("create_vital", { vital: { ...draft.value, id: newId(), created_at: nowIso() } });
      } else {
        await runCommand("update_vital", { vital: draft.value });
      }
    } catch (err) {
      reportFailure(err);
      return;
    }
    close();
    await load(usePageStore.getState().currentMemberId);
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  return (
    <PageFrame
      title="体征记录"
      scrollRef={frame}
      action={<PrimaryButton label="记录体征" onClick={() => startAdding(blankVital(currentMemberId))} />}
    >
      {vitals.length > 0 && <TrendPanel readings={vitals} today={localToday()} memberId={currentMemberId} />}
      {vitals.length === 0 ? (
        <EmptyLine text="暂无体征记录" />
      ) : (
        <VitalList vitals={vitals} scrollElement={frame} onEdit={startEditing} onDelete={onDelete} />
      )}
      {draft && (
        <VitalEditor
          vital={draft.value}
          adding={draft.adding}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
    </PageFrame>
  );
}
