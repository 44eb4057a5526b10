import { useCallback, useEffect, useState } from "react";
import { runCommand, reportFailure } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso } from "../../lib/values";
import { todayLocal } from "../../lib/dates";
import { useCurrentMemberName } from "../../lib/family";
import type { DueItem, RecurringItem } from "../../types";
import { NoMemberNotice, PageFrame } from "../../components/PageFrame";
import { ActionRow } from "../../components/ActionRow";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { useEditorDraft } from "../../components/useEditorDraft";
import { useDataList } from "../../components/useDataList";
import buttons from "../../components/buttons.module.css";
import { DueBadge } from "../../components/DueBadge";
import { badgeKind, dueDistance, intervalText, scheduleNotice } from "../../lib/dueTexts";
import { RecurringEditor, recurringProblems } from "./RecurringEditor";
import { RescheduleDialog } from "./RescheduleDialog";
import styles from "./DuePage.module.css";

/** A new recurring item for member `memberId`, first due today. */
export function blankRecurringItem(memberId: string): RecurringItem {
  return {
    id: "",
    member_id: memberId,
    title: "",
    every_months: 12,
    in_month: 0,
    start_date: todayLocal(),
    created_at: "",
    updated_at: "",
  };
}

/** The date line of an item: when it was done, or when it falls due and how far that is. */
function dateLine(item: DueItem, today: string): string {
  if (item.not_applicable) return `计划日期 ${item.due_date}`;
  if (item.done_date !== "") return `已于 ${item.done_date} 完成`;
  const moved = item.rescheduled ? "（已改期）" : "";
  return `${item.due_date}${moved} · ${dueDistance(today, item.due_date)}`;
}

/** One dose of the schedule, with 不适用 and 改日期. */
function ScheduleRow(props: {
  item: DueItem;
  today: string;
  onNotApplicable: (value: boolean) => void;
  onReschedule: () => void;
}) {
  const { item } = props;
  const done = item.done_date !== "";
  return (
    <div role="listitem" className={styles.row} data-state={badgeKind(item)}>
      <DueBadge item={item} />
      <div className={styles.rowBody}>
        <div className={styles.rowTitle}>{item.title}</div>
        <div className={styles.rowDate}>{dateLine(item, props.today)}</div>
      </div>
      {!done && (
        <div className={styles.rowActions}>
          {!item.not_applicable && (
            <button type="button" className={buttons.secondary} onClick={props.onReschedule}>
              改日期
            </button>
          )}
          <button
            type="button"
            className={buttons.secondary}
            aria-pressed={item.not_applicable}
            onClick={() => props.onNotApplicable(!item.not_applicable)}
          >
            {item.not_applicable ? "恢复" : "不适用"}
          </button>
        </div>
      )}
    </div>
  );
}

/**
 * What is due for the current member: the vaccination schedule (for a child
 * with a birth date) with 不适用 and 改日期 per dose, and the recurring items
 * with their editor. Both are the core's due list (get_due_items), read again
 * after every change.
 */
export function DuePage() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const today = todayLocal();
  const [items, setItems] = useState<DueItem[]>([]);
  const [moving, setMoving] = useState<DueItem | null>(null);
  const [showProblems, setShowProblems] = useState(false);
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<RecurringItem>("recurring");
  const recurring = useDataList<RecurringItem, { memberId: string }>({
    query: currentMemberId === "" ? null : { memberId: currentMemberId },
    read: (query) => runCommand("get_recurring_items", query),
    create: (item) => runCommand("create_recurring_item", { item }),
    update: (item) => runCommand("update_recurring_item", { item }),
    delete: (item) => runCommand("delete_recurring_item", { id: item.id }),
    failures: { read: "未能读取定期事项。", save: "未能保存定期事项。", delete: "未能删除定期事项。" },
    undo: { notice: (item) => `已删除定期事项“${item.title}”。`, failure: "未能恢复定期事项。" },
  });

  const loadItems = useCallback(async (memberId: string) => {
    try {
      const list = await runCommand("get_due_items", { memberId });
      if (usePageStore.getState().currentMemberId === memberId) setItems(list);
    } catch (err) {
      reportReadFailure(err, "未能读取待办事项。");
    }
  }, []);

  // Read again when the member changes and whenever the recurring items were read again.
  useEffect(() => {
    if (currentMemberId !== "") void loadItems(currentMemberId);
  }, [currentMemberId, recurring.items, loadItems]);

  async function setOverride(item: DueItem, notApplicable: boolean, dueDate: string) {
    try {
      await runCommand("set_schedule_override", {
        memberId: item.member_id,
        itemKey: item.key,
        notApplicable,
        dueDate,
        updatedAt: nowIso(),
      });
    } catch (err) {
      reportFailure(err, "未能保存接种计划的更改。");
      return;
    }
    await loadItems(item.member_id);
  }

  async function save() {
    if (!draft) return;
    if (Object.keys(recurringProblems(draft.value)).length > 0) {
      setShowProblems(true);
      return;
    }
    const now = nowIso();
    const item = draft.adding
      ? { ...draft.value, title: draft.value.title.trim(), id: newId(), created_at: now, updated_at: now }
      : { ...draft.value, title: draft.value.title.trim(), updated_at: now };
    if (await recurring.save(item, draft.adding)) close();
  }

  if (currentMemberId === "") return <NoMemberNotice />;

  const schedule = items.filter((item) => item.source === "schedule");
  // A child's schedule comes first; for anyone else the recurring items do.
  const scheduleSection = (
    <section className={styles.section} aria-label="接种计划">
      <h3 className={styles.heading}>接种计划</h3>
      {schedule.length === 0 ? (
        <p className={styles.none}>接种计划只为填写了出生日期、未满 7 岁的成员列出。</p>
      ) : (
        <>
          <p className={styles.notice}>{scheduleNotice}</p>
          <div role="list" className={styles.rows}>
            {schedule.map((item) => (
              <ScheduleRow
                key={item.key}
                item={item}
                today={today}
                onNotApplicable={(value) => void setOverride(item, value, "")}
                onReschedule={() => setMoving(item)}
              />
            ))}
          </div>
        </>
      )}
    </section>
  );
  const recurringSection = (
    <section className={styles.section} aria-label="定期事项">
      <h3 className={styles.heading}>定期事项</h3>
      {recurring.items.length === 0 ? (
        <p className={styles.none}>还没有定期事项：可添加年度体检、流感疫苗、牙科检查，或任何名称和周期。</p>
      ) : (
        <List>
          {recurring.items.map((entry) => {
            const next = items.find((item) => item.key === `recurring:${entry.id}`);
            const last = items.find((item) => item.key === `recurring:${entry.id}:done`);
            return (
              <ListRow
                key={entry.id}
                onEdit={() => {
                  setShowProblems(false);
                  startEditing(entry);
                }}
                onDelete={() => void recurring.remove(entry)}
              >
                {next && <DueBadge item={next} />}
                <div className={styles.rowBody}>
                  <div className={styles.rowTitle}>
                    {entry.title}
                    <span className={styles.interval}>{intervalText(entry)}</span>
                  </div>
                  <div className={styles.rowDate}>
                    {next ? `下次 ${next.due_date} · ${dueDistance(today, next.due_date)}` : ""}
                    {last ? ` · 上次 ${last.done_date}` : " · 尚无记录"}
                  </div>
                </div>
              </ListRow>
            );
          })}
        </List>
      )}
    </section>
  );
  return (
    <PageFrame
      title="待办事项"
      memberData
      action={
        <ActionRow>
          <PrimaryButton
            label="新增定期事项"
            onClick={() => {
              setShowProblems(false);
              startAdding(blankRecurringItem(currentMemberId));
            }}
          />
        </ActionRow>
      }
    >
      {schedule.length > 0 ? (
        <>
          {scheduleSection}
          {recurringSection}
        </>
      ) : (
        <>
          {recurringSection}
          {scheduleSection}
        </>
      )}
      {moving && (
        <RescheduleDialog
          item={moving}
          onCancel={() => setMoving(null)}
          onSave={(date) => {
            setMoving(null);
            void setOverride(moving, false, date);
          }}
        />
      )}
      {draft && (
        <RecurringEditor
          item={draft.value}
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
