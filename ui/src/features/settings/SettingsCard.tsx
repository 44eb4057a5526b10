import { useId, type ReactNode } from "react";
import type { LucideIcon } from "lucide-react";
import styles from "./SettingsPage.module.css";

/** One card of the settings page: an icon and a title heading what it holds. */
export function SettingsCard(props: { icon: LucideIcon; title: string; children: ReactNode }) {
  const titleId = useId();
  const Icon = props.icon;
  return (
    <section className={styles.card} aria-labelledby={titleId}>
      <div className={styles.cardHeading}>
        <Icon size={16} className={styles.cardHeadingIcon} aria-hidden />
        <h3 id={titleId} className={styles.cardTitle}>
          {props.title}
        </h3>
      </div>
      {props.children}
    </section>
  );
}
