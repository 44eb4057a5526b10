import type { MedicalRecord } from "../../types";
import { ageOn, bloodTypeText, emergencyContactText, type Profile } from "./reportData";
import styles from "./Report.module.css";

function titles(records: readonly MedicalRecord[], type: string): string {
  const list = records.filter((r) => r.record_type === type).sort((a, b) => b.date.localeCompare(a.date));
  return list.map((r) => r.title).join("、") || "无记录";
}

/**
 * "紧急信息卡": name, age, blood type, allergies, current medications,
 * chronic conditions and the emergency contact, on a full page or on a
 * wallet-sized card.
 */
export function EmergencyCard(props: { member: Profile; records: readonly MedicalRecord[]; today: string; wallet: boolean }) {
  const { member, records, today } = props;
  const age = ageOn(member.birth_date, today);
  const lines: [string, string][] = [
    ["年龄", age === null ? "—" : `${age} 岁`],
    ["血型", bloodTypeText(member)],
    ["过敏", titles(records, "allergy")],
    ["当前用药", titles(records, "medication")],
    ["慢性病", member.chronic_conditions || "无记录"],
    ["紧急联系人", emergencyContactText(member) || "—"],
  ];
  if (props.wallet) {
    return (
      <article className={styles.paper} aria-label="紧急信息卡（钱包尺寸）">
        <div className={styles.wallet}>
          <p className={styles.cutHint}>沿虚线剪下，对折后放入钱包。生成日期：{today}</p>
          <div className={styles.walletSide}>
            <div className={styles.walletTitle}>紧急信息卡 · {member.name}</div>
            {lines.slice(0, 2).map(([label, text]) => (
              <div key={label}><span className={styles.factLabel}>{label}：</span>{text}</div>
            ))}
            <div><strong>过敏：{lines[2][1]}</strong></div>
            <div><span className={styles.factLabel}>紧急联系人：</span>{lines[5][1]}</div>
          </div>
          <div className={styles.walletSide}>
            <div><span className={styles.factLabel}>当前用药：</span>{lines[3][1]}</div>
            <div><span className={styles.factLabel}>慢性病：</span>{lines[4][1]}</div>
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
        <div className={styles.alertTitle}>⚠ 过敏：{lines[2][1]}</div>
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
