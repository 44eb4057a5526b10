import { useCallback, useEffect, useRef, useState } from "react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso } from "../../lib/values";
import { localTime, todayLocal } from "../../lib/dates";
import { useCurrentMemberName } from "../../lib/family";
import type { VitalSign } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { PrimaryButton } from "../../components/PrimaryButton";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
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
    height: null,
    weight: null,
    systolic: null,
    diastolic: null,
    heart_rate: null,
    blood_sugar: null,
    temperature: null,
    oxygen_saturation: null,
    notes: "",
    created_at: "",
  };
}

/** The current member's measurements: listed newest first, recorded, edited and deleted (with undo). */
export function VitalsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const [vitals, setVitals] = useState<VitalSign[]>([]);
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<VitalSign>("vital");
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

  /**
   * Deletes at once and offers "撤销", which creates the same measurement
   * again (same id and creation time). The core holds no deletion in
   * waiting, so a lock or a closed window meanwhile loses nothing but the
   * chance to undo.
   */
  const remove = useCallback(
    async (vital: VitalSign) => {
      try {
        await runCommand("delete_vital", { id: vital.id });
      } catch (err) {
        reportFailure(err, "未能删除这条体征记录。");
        return;
      }
      setVitals((list) => list.filter((v) => v.id !== vital.id));
      usePageStore.getState().setNotice({
        text: `已删除 ${vital.date} 的体征记录。`,
        action: {
          label: "撤销",
          run: () => {
            runCommand("create_vital", { vital })
              .then(() => load(usePageStore.getState().currentMemberId))
              .catch((err: unknown) => reportFailure(err, "未能恢复这条体征记录。"));
          },
        },
      });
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
      reportFailure(err, "未能保存体征记录。");
      return;
    }
    close();
    await load(usePageStore.getState().currentMemberId);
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
