import { useCallback, useEffect, useRef, useState } from "react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { usePageStore } from "../../store/page-store";
import { useItemToOpen } from "../../lib/useItemToOpen";
import { newId, nowIso } from "../../lib/values";
import { localTime, todayLocal } from "../../lib/dates";
import { useCurrentMemberName } from "../../lib/family";
import type { MedicalRecord } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { EmptyLine } from "../../components/EmptyLine";
import { useEditorDraft } from "../../components/useEditorDraft";
import { useDataList } from "../../components/useDataList";
import buttons from "../../components/buttons.module.css";
import {
  adherence,
  daysBefore,
  doseAndSchedule,
  doseStateLabels,
  isStopped,
  type DoseLogEntry,
  type Medication,
} from "../../lib/medications";
import { MedicationEditor, cleanedPlan, medicationProblems } from "./MedicationEditor";
import { StopDialog } from "./StopDialog";
import { DoseCalendar } from "./DoseCalendar";
import styles from "./MedicationsPage.module.css";

/** How many days the calendar and the adherence look back, today included. */
export const CALENDAR_DAYS = 30;

/** A new plan for member `memberId`: daily at 08:00 from today, reminders on. */
export function blankPlan(memberId: string, today: string): Medication {
  return {
    id: "",
    member_id: memberId,
    name: "",
    dose: "",
    times: ["08:00"],
    every_days: 1,
    weekdays: [],
    as_needed: false,
    start_date: today,
    stop_date: "",
    stop_reason: "",
    reason: "",
    prescriber: "",
    notes: "",
    reminders: true,
    created_at: "",
    updated_at: "",
    source_record_id: "",
  };
}

/** A plan drafted from a 常用药 record: its title, date, doctor and content, linked to it. */
export function planFromRecord(record: MedicalRecord, today: string): Medication {
  return {
    ...blankPlan(record.member_id, today),
    name: record.title,
    start_date: record.date !== "" && record.date <= today ? record.date : today,
    prescriber: record.doctor,
    notes: record.content,
    source_record_id: record.id,
  };
}

/** The current member's medicine plans, today's doses with 已服用 / 跳过, the last 30 days, and the 常用药 records not yet made plans. */
export function MedicationsPage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const today = todayLocal();
  const [showProblems, setShowProblems] = useState(false);
  const [stopping, setStopping] = useState<Medication | null>(null);
  const [log, setLog] = useState<DoseLogEntry[]>([]);
  const [medicineRecords, setMedicineRecords] = useState<MedicalRecord[]>([]);
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<Medication>("medication");
  // A deletion is done at once and offers "撤销", which puts the plan and its recorded doses back from the
  // core's deleted items; it also stays in 最近删除 in Settings.
  const list = useDataList<Medication, { memberId: string }, number>({
    query: currentMemberId === "" ? null : { memberId: currentMemberId },
    read: (query) => runCommand("get_medications", query),
    create: (medication) => runCommand("create_medication", { medication }),
    update: (medication) => runCommand("update_medication", { medication }),
    delete: (medication) => runCommand("delete_medication", { id: medication.id }),
    failures: {
      read: "未能读取用药计划，列表可能不是最新的。",
      save: "未能保存用药计划。",
      delete: "未能删除用药计划。",
    },
    undo: {
      notice: (plan) => `已删除用药计划“${plan.name}”及其服药记录。`,
      failure: "未能恢复用药计划。",
      putBack: async (deleted) => {
        await runCommand("restore_deleted_item", { id: deleted });
        void loadLogRef.current();
      },
    },
  });
  const plans = list.items;
  // A plan asked for from elsewhere (a search hit): its editor opens once the plan is listed.
  const toOpen = useItemToOpen("medications");
  useEffect(() => {
    const plan = plans.find((item) => item.id === toOpen.id);
    if (!plan) return;
    setShowProblems(false);
    startEditing({ ...plan, source_record_id: plan.source_record_id ?? "" });
    toOpen.done();
  }, [toOpen, plans, startEditing]);
  const from = daysBefore(today, CALENDAR_DAYS - 1);

  const loadLog = useCallback(async () => {
    if (currentMemberId === "") return;
    try {
      setLog(await runCommand("get_dose_log", { memberId: currentMemberId, from, to: today }));
    } catch (err) {
      reportReadFailure(err, "未能读取服药记录。");
    }
  }, [currentMemberId, from, today]);
  const loadLogRef = useRef(loadLog);
  useEffect(() => {
    loadLogRef.current = loadLog;
  });

  const loadRecords = useCallback(async () => {
    if (currentMemberId === "") return;
    try {
      setMedicineRecords(await runCommand("get_records", { memberId: currentMemberId, recordType: "medication" }));
    } catch (err) {
      reportReadFailure(err, "未能读取常用药记录。");
    }
  }, [currentMemberId]);

  useEffect(() => {
    setLog([]);
    setMedicineRecords([]);
    void loadLog();
    void loadRecords();
  }, [loadLog, loadRecords]);

  async function save() {
    if (!draft) return;
    if (Object.keys(medicationProblems(draft.value)).length > 0) {
      setShowProblems(true);
      return;
    }
    const now = nowIso();
    const plan = cleanedPlan(
      draft.adding ? { ...draft.value, id: newId(), created_at: now, updated_at: now } : { ...draft.value, updated_at: now },
    );
    if (await list.save(plan, draft.adding)) {
      close();
      void loadLog();
    }
  }

  async function stop(plan: Medication, stopDate: string, reason: string) {
    if (await list.save({ ...plan, stop_date: stopDate, stop_reason: reason, updated_at: nowIso() }, false)) {
      setStopping(null);
      void loadLog();
    }
  }

  async function record(medicationId: string, scheduledAt: string, status: "taken" | "skipped") {
    try {
      await runCommand("record_dose", { medicationId, scheduledAt, status });
    } catch (err) {
      reportFailure(err, "未能记录服药。");
    }
    await loadLog();
  }

  function open(start: () => void) {
    setShowProblems(false);
    start();
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  const nameOf = new Map(plans.map((plan) => [plan.id, plan]));
  const current = plans.filter((plan) => !isStopped(plan, today));
  const stopped = plans.filter((plan) => isStopped(plan, today));
  const todays = log.filter((entry) => entry.scheduled_at.startsWith(today) && nameOf.has(entry.medication_id));
  const counts = adherence(log);
  const linked = new Set(plans.map((plan) => plan.source_record_id ?? "").filter((id) => id !== ""));
  const unplanned = medicineRecords.filter((record) => !linked.has(record.id));

  const planRow = (plan: Medication) => {
    const count = counts.get(plan.id);
    const since = plan.start_date > today ? `${plan.start_date} 开始` : `自 ${plan.start_date} 起`;
    const details = isStopped(plan, today)
      ? [`${plan.start_date} 至 ${plan.stop_date} 停用`, plan.stop_reason]
      : [since, plan.reason, plan.prescriber];
    return (
      <ListRow
        key={plan.id}
        onEdit={() => open(() => startEditing({ ...plan, source_record_id: plan.source_record_id ?? "" }))}
        onDelete={() =>
          void list.remove(plan).then((removed) => {
            if (removed) void loadLog();
          })
        }
      >
        <div className={styles.body}>
          <div className={styles.firstLine}>
            <span className={styles.name}>{plan.name}</span>
            <span className={styles.schedule}>{doseAndSchedule(plan)}</span>
          </div>
          <div className={styles.secondLine}>
            {details.filter((part) => part !== "").join(" · ")}
            {count && count.scheduled > 0 && ` · 近 ${CALENDAR_DAYS} 天已服 ${count.taken} / ${count.scheduled} 次`}
          </div>
        </div>
        {!isStopped(plan, today) && plan.as_needed && (
          <button
            type="button"
            className={buttons.secondary}
            onClick={() => void record(plan.id, `${today}T${localTime(new Date())}`, "taken")}
          >
            服用一次
          </button>
        )}
        {!isStopped(plan, today) && (
          <button type="button" className={buttons.secondary} onClick={() => setStopping(plan)}>
            停用
          </button>
        )}
      </ListRow>
    );
  };

  return (
    <PageFrame
      title="用药"
      memberData
      action={<PrimaryButton label="新增用药计划" onClick={() => open(() => startAdding(blankPlan(currentMemberId, today)))} />}
    >
      <section className={styles.section} aria-label="今日服药">
        <h3 className={styles.heading}>今日服药</h3>
        {todays.length === 0 ? (
          <EmptyLine text="今天没有安排服药" />
        ) : (
          <ul className={styles.doses}>
            {todays.map((entry) => {
              const plan = nameOf.get(entry.medication_id)!;
              const done = entry.status === "taken" || entry.status === "late";
              return (
                <li key={`${entry.medication_id}@${entry.scheduled_at}`} className={styles.dose} data-state={entry.status}>
                  <span className={styles.doseTime}>{entry.scheduled_at.slice(11)}</span>
                  <span className={styles.doseName}>
                    {plan.name}
                    {plan.dose !== "" && <span className={styles.doseAmount}>{plan.dose}</span>}
                  </span>
                  <span className={styles.state} data-state={entry.status}>
                    {doseStateLabels[entry.status]}
                  </span>
                  <button
                    type="button"
                    className={buttons.primary}
                    disabled={done}
                    aria-label={`${plan.name} ${entry.scheduled_at.slice(11)} 已服用`}
                    onClick={() => void record(entry.medication_id, entry.scheduled_at, "taken")}
                  >
                    已服用
                  </button>
                  <button
                    type="button"
                    className={buttons.secondary}
                    disabled={entry.status === "skipped"}
                    aria-label={`${plan.name} ${entry.scheduled_at.slice(11)} 跳过`}
                    onClick={() => void record(entry.medication_id, entry.scheduled_at, "skipped")}
                  >
                    跳过
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <section className={styles.section} aria-label="当前用药">
        <h3 className={styles.heading}>当前用药</h3>
        {current.length === 0 ? <EmptyLine text="暂无正在服用的药" /> : <List>{current.map(planRow)}</List>}
      </section>

      <section className={styles.section} aria-label={`近 ${CALENDAR_DAYS} 天`}>
        <h3 className={styles.heading}>近 {CALENDAR_DAYS} 天</h3>
        <DoseCalendar log={log} from={from} to={today} />
      </section>

      {stopped.length > 0 && (
        <section className={styles.section} aria-label="已停用">
          <h3 className={styles.heading}>已停用</h3>
          <List>{stopped.map(planRow)}</List>
        </section>
      )}

      {unplanned.length > 0 && (
        <section className={styles.section} aria-label="健康档案中的常用药记录">
          <h3 className={styles.heading}>健康档案中的常用药记录</h3>
          <p className={styles.hint}>这些记录未注明剂量、服用时间和是否仍在服用，可转为用药计划。</p>
          <ul className={styles.records}>
            {unplanned.map((record) => (
              <li key={record.id} className={styles.record}>
                <span className={styles.name}>{record.title}</span>
                <span className={styles.secondLine}>{record.date}</span>
                <button
                  type="button"
                  className={buttons.secondary}
                  onClick={() => open(() => startAdding(planFromRecord(record, today)))}
                >
                  转为用药计划
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}

      {draft && (
        <MedicationEditor
          plan={draft.value}
          adding={draft.adding}
          memberName={memberName}
          showProblems={showProblems}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
      {stopping && (
        <StopDialog
          plan={stopping}
          today={today}
          onCancel={() => setStopping(null)}
          onStop={(stopDate, reason) => void stop(stopping, stopDate, reason)}
        />
      )}
    </PageFrame>
  );
}
