import type { MedicalRecord } from "../../types";
import type { Medication } from "../../lib/medications";
import { ageOn, bloodTypeText, emergencyContactText, type Profile } from "./reportData";
import { planOnCard, reportMedicines, UNPLANNED_RECORDS_HEADING } from "./reportMedicines";
import styles from "./Report.module.css";

function titles(records: readonly MedicalRecord[], type: string): string {
  const list = records.filter((r) => r.record_type === type).sort((a, b) => b.date.localeCompare(a.date));
  return list.map((r) => r.title).join("、") || "无记录";
}

/**
 * "紧急信息卡": name, age, blood type, allergies, current medications,
 * chronic conditions and the emergency contact, on a full page or on a
 * wallet-sized card. With medicine plans, the current ones are the current
 * medications (a stopped plan is not listed), and 常用药 records no plan
 * was made from follow on a line of their own.
 */
export function EmergencyCard(props: {
  member: Profile;
  records: readonly MedicalRecord[];
  plans?: readonly Medication[];
  today: string;
  wallet: boolean;
}) {
  const { member, records, today } = props;
  const age = ageOn(member.birth_date, today);
  const medicines = reportMedicines(props.plans ?? [], records, today);
  const current = medicines.hasPlans
    ? medicines.current.map(planOnCard).join("、") || "无"
    : titles(records, "medication");
  const lines: [string, string][] = [
    ["年龄", age === null ? "—" : `${age} 岁`],
    ["血型", bloodTypeText(member)],
    ["过敏", titles(records, "allergy")],
    ["当前用药", current],
    ["慢性病", member.chronic_conditions || "无记录"],
    ["紧急联系人", emergencyContactText(member) || "—"],
  ];
  const unplanned: [string, string] | null =
    medicines.hasPlans && medicines.records.length > 0
      ? [UNPLANNED_RECORDS_HEADING, medicines.records.map((r) => r.title).join("、")]
      : null;
  if (unplanned) lines.splice(4, 0, unplanned);
  const text = (label: string) => lines.find(([l]) => l === label)?.[1] ?? "";
  if (props.wallet) {
    return (
      <article className={styles.paper} aria-label="紧急信息卡（钱包尺寸）">
        <div className={styles.wallet}>
          <p className={styles.cutHint}>沿虚线剪下，对折后放入钱包。生成日期：{today}</p>
          <div className={styles.walletSide}>
            <div className={styles.walletTitle}>紧急信息卡 · {member.name}</div>
            {lines.slice(0, 2).map(([label, line]) => (
              <div key={label}><span className={styles.factLabel}>{label}：</span>{line}</div>
            ))}
            <div><strong>过敏：{text("过敏")}</strong></div>
            <div><span className={styles.factLabel}>紧急联系人：</span>{text("紧急联系人")}</div>
          </div>
          <div className={styles.walletSide}>
            <div><span className={styles.factLabel}>当前用药：</span>{text("当前用药")}</div>
            {unplanned && <div><span className={styles.factLabel}>{unplanned[0]}：</span>{unplanned[1]}</div>}
            <div><span className={styles.factLabel}>慢性病：</span>{text("慢性病")}</div>
          </div>
        </div>
      </article>
    );
  }
  return (
    <article className={`${styles.paper} ${styles.cardPage}`} aria-label="紧急信息卡">
      <h1 className={styles.title}>紧急信息卡 · {member.name}</h1>
      <p className={styles.made}>生成日期：{today}</p>
      <div className={styles.alert}>
        <div className={styles.alertTitle}>⚠ 过敏：{text("过敏")}</div>
      </div>
      {lines.filter(([label]) => label !== "过敏").map(([label, text]) => (
        <p key={label} className={styles.section}>
          <span className={styles.factLabel}>{label}：</span>
          <span className={styles.content}>{text}</span>
        </p>
      ))}
    </article>
  );
}
