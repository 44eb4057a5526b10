import { useEffect, useState, type ComponentType } from "react";
import { Activity, FileText, Pill, TriangleAlert, Users } from "lucide-react";
import { runCommand } from "../../lib/api/run-command";
import { reportReadFailure } from "../../lib/reportReadFailure";
import { usePageStore } from "../../store/page-store";
import { formatNumber } from "../../lib/numbers";
import { useCurrentMemberName } from "../../lib/family";
import type { HealthSummary, MedicalRecord } from "../../types";
import { PageFrame } from "../../components/PageFrame";
import { LatestVitalsPanel } from "../../components/trends/LatestVitalsPanel";
import { ReportButtons } from "../../components/report/ReportButtons";
import { ActionRow } from "../../components/ActionRow";
import { UpcomingPanel } from "./UpcomingPanel";
import styles from "./Dashboard.module.css";

interface SummaryCard {
  label: string;
  field: "member_count" | "total_vitals" | "total_records" | "allergies_count";
  icon: ComponentType<{ size?: number; className?: string }>;
}

/** The family's count: the one figure that is not the current member's. */
const familyCard: SummaryCard = { label: "全家成员", field: "member_count", icon: Users };

/** The current member's counts, shown together under the member's name. */
const memberCards: readonly SummaryCard[] = [
  { label: "体征记录", field: "total_vitals", icon: Activity },
  { label: "健康档案", field: "total_records", icon: FileText },
  { label: "过敏项", field: "allergies_count", icon: TriangleAlert },
];

function Card(props: { card: SummaryCard; summary: HealthSummary }) {
  const { label, field, icon: Icon } = props.card;
  return (
    <div className={styles.card} data-card={field}>
      <Icon size={18} className={styles.cardIcon} />
      <div className={styles.cardValue}>{formatNumber(props.summary[field])}</div>
      <div className={styles.cardLabel}>{label}</div>
    </div>
  );
}

/** What the dashboard shows of one member besides its latest values: the counts and the allergies. */
interface MemberOverview {
  summary: HealthSummary;
  allergies: MedicalRecord[];
}

/**
 * The overview of the current member (chosen in the page frame's member
 * switcher), under the family's 近期待办 (what is overdue or due soon): the family's size apart from the member's counts (under the
 * member's name), the names of the recorded allergies first, then the latest
 * value of each measurement with its trend; the visit summary and the
 * emergency card from the header.
 */
export function Dashboard() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  // The current member as one of the loaded family: a member deleted meanwhile is never asked for.
  const known = usePageStore((s) => s.members.some((member) => member.id === s.currentMemberId));
  const [overview, setOverview] = useState<MemberOverview | null>(null);
  // The last load failed: the page says so rather than "no data", and the toast says why.
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    if (!known) return;
    // Dropped when another member becomes current: only that member's data may be shown.
    let stillCurrent = true;
    const memberId = currentMemberId;
    // Both or neither: an allergy list that could not be read must not show as "未记录过敏".
    Promise.all([runCommand("get_summary", { memberId }), runCommand("get_records", { memberId, recordType: "allergy" })])
      .then(([summary, allergies]) => {
        if (!stillCurrent) return;
        setOverview({ summary, allergies });
        setFailed(false);
      })
      .catch((err: unknown) => {
        if (!stillCurrent) return;
        setOverview(null);
        setFailed(true);
        reportReadFailure(err, "未能读取健康总览。");
      });
    return () => {
      stillCurrent = false;
    };
  }, [currentMemberId, known]);

  const summary = overview?.summary ?? null;
  return (
    <PageFrame
      title="健康总览"
      memberData
      action={
        <ActionRow>
          <ReportButtons memberId={known ? currentMemberId : ""} />
        </ActionRow>
      }
    >
      {known && <UpcomingPanel />}
      {summary === null || overview === null ? (
        <div className={styles.noData}>{failed ? "未能读取健康总览" : "暂无数据，请先添加家庭成员"}</div>
      ) : (
        <>
          <div className={styles.cards}>
            <div className={styles.cardGroup} role="group" aria-label="全家">
              <div className={styles.groupLabel}>全家</div>
              <div className={styles.groupCards}>
                <Card card={familyCard} summary={summary} />
              </div>
            </div>
            <div className={styles.cardGroup} role="group" aria-label={`${memberName}的记录`}>
              <div className={styles.groupLabel}>{memberName}的记录</div>
              <div className={styles.groupCards}>
                {memberCards.map((card) => (
                  <Card key={card.field} card={card} summary={summary} />
                ))}
              </div>
            </div>
          </div>
          <div className={styles.panels}>
            <section className={`${styles.panel} ${styles.allergyPanel}`} aria-label="过敏">
              <h3 className={styles.panelHeading}>过敏</h3>
              {overview.allergies.length === 0 ? (
                <p className={styles.none}>未记录过敏。</p>
              ) : (
                <ul className={styles.allergies}>
                  {overview.allergies.map((record) => (
                    <li key={record.id} className={styles.allergy}>
                      {record.title}
                    </li>
                  ))}
                </ul>
              )}
            </section>
            <div className={styles.latestPanel}>
              <LatestVitalsPanel memberId={known ? currentMemberId : ""} />
            </div>
          </div>
          {summary.plans_count > 0 ? (
            // With plans, what is taken now is the current plans (a stopped one is not counted).
            <div className={styles.banner}>
              <Pill size={16} className={styles.bannerIcon} />
              {summary.current_plans_count > 0 ? (
                <>
                  <span>当前在服</span>
                  <strong>{formatNumber(summary.current_plans_count)}</strong>
                  <span>种药</span>
                </>
              ) : (
                <span>当前没有在服的药</span>
              )}
            </div>
          ) : (
            summary.medications_count > 0 && (
              <div className={styles.banner}>
                <Pill size={16} className={styles.bannerIcon} />
                <span>当前有</span>
                <strong>{formatNumber(summary.medications_count)}</strong>
                <span>种常用药记录</span>
              </div>
            )
          )}
        </>
      )}
    </PageFrame>
  );
}
